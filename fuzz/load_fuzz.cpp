// Arbitrary bytes handed to the loading library as bytes in memory: the
// sniff picks the reader (any of the seven), every frame is wanted and
// summed by the frame tally, under the fuzzers' size ceiling and a low
// input limit. Samples wider than 8 bits are reduced, kept beside the 8-bit
// frames, and kept alone, each in a load of its own; the 16-bit frames go
// to the 16-bit tally. The load never throws; its record is the outcome.
// Then the first frame alone, counted from its map and, where the reader
// hands them over, from its palette indices: the same outcome and entries,
// or abort.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"
#include "analysis/keyed_tally.h"
#include "analysis/wide_tally.h"
#include "fuzz/fuzz_support.h"
#include "load/picture_load.h"

namespace {

void CompareIndicesWithMap(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    load::TLoadSettings settings;
    settings.AnswerYes = true;
    load::TPictureRequest request;
    request.DecodeThreads = fuzz::DecodeThreadsOf(data, size);
    request.Limits.MaxInputBytes = std::int64_t{1} << 20;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto tallyOf = [](std::vector<TColourCount>& entries) {
        return [&entries](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                          const std::function<void()>&) { entries = TallyColours(frame, 1); };
    };
    std::vector<TColourCount> fromMap;
    const load::TPictureLoad byMap =
        load::LoadPictureBytes(bytes, "fuzz", settings, request, tallyOf(fromMap));
    TIndexTally indices;
    request.IndexSink = &indices;
    std::vector<TColourCount> fromOther;
    const load::TPictureLoad byIndex =
        load::LoadPictureBytes(bytes, "fuzz", settings, request, tallyOf(fromOther));
    if (byIndex.Record.Outcome != byMap.Record.Outcome ||
        byIndex.Record.Unreadable != byMap.Record.Unreadable) {
        std::fprintf(stderr, "outcomes differ: by index '%s', by map '%s'\n",
                     byIndex.Record.ErrorMessage.c_str(), byMap.Record.ErrorMessage.c_str());
        std::abort();
    }
    if (byMap.Record.Outcome != load::TLoadOutcome::Complete) return;
    if ((byIndex.IndicesHandedOn ? indices.Entries() : fromOther) != fromMap) {
        std::fprintf(stderr, "entries differ (%s)\n",
                     byIndex.IndicesHandedOn ? "by index" : "both by map");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    SetPixmapLimits({fuzz::kFuzzMaxBytes});
    const struct {
        bool AnswerYes;
        TWideSamples Wide;
    } runs[] = {{true, TWideSamples::Reduce},
                {false, TWideSamples::Reduce},
                {true, TWideSamples::ReduceAndKeep},
                {true, TWideSamples::Keep}};
    for (const auto& run : runs) {
        const bool answerYes = run.AnswerYes;
        load::TLoadSettings settings;
        settings.AnswerYes = answerYes;
        settings.DoLog = true;
        load::TPictureRequest request;
        request.AllFrames = true;
        request.DecodeThreads = fuzz::DecodeThreadsOf(data, size);
        request.Limits.MaxInputBytes = std::int64_t{1} << 20;
        request.Limits.MaxFrames = 64;
        std::optional<TKeyedTally> tally;
        tally.emplace(TTallyKey::Rgba);
        request.FrameWillChange = [&tally](const TPixmap& canvas, const TFrameArea& area) {
            tally->FrameWillChange(canvas, area);
        };
        TWideTally wide(TTallyKey::Rgba);
        request.WideSamples = run.Wide;
        request.WideSink = [&wide](formats::TContentFormat, const TWidePixmap& frame) {
            wide.AddMap(frame, {});
        };
        load::LoadPictureBytes(
            std::span<const std::uint8_t>(data, size), "fuzz", settings, request,
            [&tally](formats::TContentFormat, const TPixmap& frame, const TFrameArea& changed,
                     const std::function<void()>&) { tally->FrameChanged(frame, changed); });
    }
    CompareIndicesWithMap(data, size);
    return 0;
}
