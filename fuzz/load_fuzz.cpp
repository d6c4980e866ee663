// Arbitrary bytes handed to the loading library as bytes in memory: the
// sniff picks the reader (any of the seven), every frame is wanted and
// summed by the frame tally, under the fuzzers' size ceiling and a low
// input limit. The load never throws; its record is the outcome.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/keyed_tally.h"
#include "fuzz/fuzz_support.h"
#include "load/picture_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    SetPixmapLimits({fuzz::kFuzzMaxBytes});
    for (const bool answerYes : {true, false}) {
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
        load::LoadPictureBytes(std::span<const std::uint8_t>(data, size), "fuzz", settings,
                               request,
                               [&tally](formats::TContentFormat, const TPixmap& frame,
                                        const TFrameArea& changed, const std::function<void()>&) {
                                   tally->FrameChanged(frame, changed);
                               });
    }
    return 0;
}
