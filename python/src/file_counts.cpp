#include "file_counts.h"

#include <atomic>
#include <exception>
#include <new>
#include <thread>

#include "analysis/index_tally.h"
#include "analysis/keyed_tally.h"
#include "cli/commands/importer_messages.h"
#include "formats/sniff.h"
#include "load/load_messages.h"
#include "load/picture_load.h"

namespace tintora::python {

namespace {

using load::TLoadOutcome;
using load::TLoadRecord;

// The importer's question as the tool renders it on standard error.
std::string Readable(const std::string& message) {
    const auto english = cli::EnglishRendering(message);
    if (!english) return message;
    return *english + " (reported as \"" + message + "\")";
}

// The lines the tool writes after "tintora-cli: " for a load that did not
// complete (ReportToStandardError), unescaped: Python shows text as it is.
TFailure FailureOf(const TLoadRecord& record, const load::TLoadSettings& settings) {
    TFailure failure;
    failure.File = record.File;
    std::string text;
    const auto line = [&](const std::string& words) {
        if (!text.empty()) text += '\n';
        text += record.File + ": " + words;
    };
    for (const load::TRecordedQuestion& q : record.Questions) {
        const std::string kind = q.CanProceed ? "question" : "notice";
        if (settings.AnswerYes && q.CanProceed) {
            line(kind + " at " + q.CodePosition + ", answered yes: " + Readable(q.Message));
        } else if (settings.AnswerYes) {
            line(kind + " at " + q.CodePosition + ": " + Readable(q.Message));
        } else {
            line("load refused by a " + kind + " at " + q.CodePosition + ": " +
                 Readable(q.Message));
        }
    }
    if (record.Outcome == TLoadOutcome::Refused && settings.AnswerYes) {
        line("load refused");
    } else if (record.Outcome == TLoadOutcome::Refused && record.Questions.empty()) {
        line("load aborted by the reader");
    } else if (record.Outcome == TLoadOutcome::Error) {
        line(load::WithoutFileName(record.ErrorMessage, record.File));
    }
    failure.Message = text;
    // The tool's exit statuses: refused 3, unreadable 4, any other error 5.
    failure.Status = record.Outcome == TLoadOutcome::Refused ? 3 : record.Unreadable ? 4 : 5;
    return failure;
}

// The entries of a picture counted by its indices, keyed as the tally of
// its map would be; the first pixels are known only where that tally gives
// them (a first frame walked in place).
TKeyEntries IndexEntries(const TIndexTally& indices, bool alpha, bool keyed) {
    TKeyEntries entries;
    for (const TIndexedColour& colour : indices.Colours()) {
        entries.Keys.push_back(alpha ? colour.Colour : (colour.Colour & 0x00FFFFFFu));
        entries.Counts.push_back(colour.Count);
        if (!keyed) entries.First.push_back(colour.First);
    }
    return entries;
}

}  // namespace

TFileCount CountFile(const std::string& path, const std::span<const std::uint8_t>* bytes,
                     const TFileTake& take) {
    TFileCount result;
    TLoadRecord record;
    record.File = path;
    TTally tally;
    tally.Kind = take.Alpha ? TTallyKind::Rgba8 : TTallyKind::Rgb8;
    try {
        // As the tool counts a file: frames beyond the first, pixels left out
        // or alpha told apart take the keyed tally, each frame at the cost of
        // what it changes; a first frame alone is walked in place, which also
        // gives each colour's first pixel.
        const bool keyedPlan = take.AllFrames || take.Alpha || take.SkipTransparent;
        std::optional<TKeyedTally> keyed;
        if (keyedPlan) keyed.emplace(take.Alpha ? TTallyKey::Rgba : TTallyKey::Rgb);
        bool firstFrame = true;
        // A palette PNG or a GIF's first frame is counted by its indices,
        // as the tool counts it: the same entries, first pixels included.
        TIndexTally indices(take.Alpha ? TTallyKey::Rgba : TTallyKey::Rgb, take.SkipTransparent);
        load::TPictureRequest request;
        request.DecodeThreads = 1;
        request.AllFrames = take.AllFrames;
        request.IndexSink = &indices;
        if (keyed) {
            request.FrameWillChange = [&](const TPixmap& canvas, const TFrameArea& area) {
                keyed->FrameWillChange(canvas, area);
            };
        }
        const auto sink = [&](formats::TContentFormat format, const TPixmap& frame,
                              const TFrameArea& changed, const std::function<void()>&) {
            if (keyed) {
                if (firstFrame) {
                    keyed->SetTake(
                        TPixelTake{!formats::MayCarryTransparency(format), take.SkipTransparent});
                    firstFrame = false;
                }
                keyed->FrameChanged(frame, changed);
            } else {
                tally.Entries = TallyPixmap(frame, take.Threads);
            }
        };
        load::TPictureLoad load =
            bytes ? load::LoadPictureBytes(*bytes, path, take.Settings, request, sink)
                  : load::LoadPictureFile(path, take.Settings, request, sink);
        record = std::move(load.Record);
        if (record.Outcome == TLoadOutcome::Complete) {
            if (load.IndicesHandedOn) {
                tally.Entries = IndexEntries(indices, take.Alpha, keyed.has_value());
                if (keyed) tally.Pixels = indices.PixelsCounted();
                if (take.AllFrames) tally.Frames = load.Frames;
            } else if (keyed) {
                // Taking the entries folds the frames' counts away: the
                // pixels are read first.
                tally.Pixels = keyed->PixelsCounted();
                for (const TColourTotal& entry : keyed->TakeEntries()) {
                    const std::uint32_t colour = entry.Colour;
                    tally.Entries.Keys.push_back(take.Alpha ? colour : (colour & 0x00FFFFFFu));
                    tally.Entries.Counts.push_back(entry.Count);
                }
                if (take.AllFrames) tally.Frames = load.Frames;
            }
            for (std::uint64_t count : tally.Entries.Counts) tally.Total += count;
            if (record.ShortRead) {
                tally.Warnings.push_back(path + ": warning: " +
                                         load::ShortReadText(*record.ShortRead));
            }
        }
    } catch (const std::bad_alloc&) {
        load::SetError(record, "Out of memory");
    } catch (const std::exception& e) {
        load::SetError(record, e.what());
    }
    if (record.Outcome == TLoadOutcome::Complete) {
        tally.Files.push_back(path);
        result.Tally = std::move(tally);
    } else {
        result.Failure = FailureOf(record, take.Settings);
    }
    return result;
}

std::vector<TFileCount> CountFiles(const std::vector<std::string>& paths, unsigned threads,
                                   const TFileTake& take) {
    std::vector<TFileCount> results(paths.size());
    // Files side by side keep the cores busy; one file alone shares its
    // rows out, as the tool does.
    TFileTake each = take;
    each.Threads = paths.size() == 1 || threads <= 1 ? 2 : 1;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
            results[i] = CountFile(paths[i], nullptr, each);
        }
    };
    threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(paths.size())));
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones started share the work.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return results;
}

TTally MergeFileCounts(std::vector<TFileCount>& counts) {
    std::vector<const TTally*> tallies;
    for (const TFileCount& count : counts) {
        if (count.Tally) tallies.push_back(&*count.Tally);
    }
    TTally merged = MergeTallies(tallies);
    merged.Failures.clear();
    for (const TFileCount& count : counts) {
        if (count.Failure) merged.Failures.push_back(*count.Failure);
    }
    return merged;
}

TFileStrays CheckFile(const std::string& path, const cli::TAllowedColours& allowed,
                      const load::TLoadSettings& settings) {
    TFileStrays result;
    TLoadRecord record;
    record.File = path;
    try {
        load::TPictureRequest request;
        load::TPictureLoad load = load::LoadPictureFile(
            path, settings, request,
            [&](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                const std::function<void()>&) {
                result.Strays = cli::FindStrayColours(frame, allowed);
            });
        record = std::move(load.Record);
        if (record.Outcome == TLoadOutcome::Complete && record.ShortRead) {
            result.Warnings.push_back(path + ": warning: " +
                                      load::ShortReadText(*record.ShortRead));
        }
    } catch (const std::bad_alloc&) {
        load::SetError(record, "Out of memory");
    } catch (const std::exception& e) {
        load::SetError(record, e.what());
    }
    if (record.Outcome != TLoadOutcome::Complete) {
        result.Strays.clear();
        result.Failure = FailureOf(record, settings);
    }
    return result;
}

}  // namespace tintora::python
