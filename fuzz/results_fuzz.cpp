// Arbitrary bytes read as a saved result, as merge reads one: a zip of
// arrays when it looks like one, JSON otherwise, 8- or 16-bit colours. A
// result is taken whole or refused with a message of our own family;
// anything else escapes and is a finding. A result taken is written again
// as arrays and read back: the same files, colours, counts and failures,
// or abort.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/results/npz_result.h"
#include "cli/results/result_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace tintora;
using namespace tintora::cli;

// What a read hands over, in order; false when the result was refused.
bool Read(const std::string& path, bool asArrays, TNpzResult& result) {
    TSavedResultSink sink;
    sink.File = [&result](const std::string& file) { result.Files.push_back(file); };
    sink.Colour = [&result](TPixel colour, std::uint64_t count) {
        result.Entries.emplace_back(colour, count);
    };
    sink.WideColour = [&result](TWidePixel colour, std::uint64_t count) {
        result.WideEntries.emplace_back(colour, count);
    };
    sink.Depth = [&result](int depth) {
        result.Depth = depth;
        return std::string();
    };
    sink.Failed = [&result](const TFailedFile& failed) { result.Failures.push_back(failed); };
    try {
        if (asArrays) {
            ReadNpzResult(path, sink, &result.Failures, &result.Alpha);
        } else {
            ReadSavedResults(path, sink);
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

template <typename TTotal>
bool EachOnce(const std::vector<TTotal>& entries) {
    std::set<decltype(TTotal::Colour)> colours;
    for (const TTotal& entry : entries) {
        if (!colours.insert(entry.Colour).second) return false;
    }
    return true;
}

bool SameResult(const TNpzResult& a, const TNpzResult& b) {
    return a.Files == b.Files && a.Entries == b.Entries && a.WideEntries == b.WideEntries &&
           a.Failures == b.Failures && (a.Entries.empty() && a.WideEntries.empty() ? true
                                            : a.Depth == b.Depth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::MemoryFile file(data, size);
    const bool asArrays = LooksLikeNpz(data, size);
    TNpzResult first;
    if (!Read(file.Path(), asArrays, first)) return 0;
    // JSON Lines of several results are one set, which may list a colour
    // in each and mix depths; arrays hold one depth and each colour once.
    if (!first.Entries.empty() && !first.WideEntries.empty()) return 0;
    if (!EachOnce(first.Entries) || !EachOnce(first.WideEntries)) return 0;
    if (!first.WideEntries.empty()) first.Depth = 16;
    std::string archive;
    try {
        WriteNpzResult(first, [&archive](const char* bytes, std::size_t count) {
            archive.append(bytes, count);
        });
    } catch (const Exception&) {
        // A name or message ending in a NUL byte, which numpy would drop.
        return 0;
    }
    fuzz::MemoryFile again(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size());
    TNpzResult second;
    if (!Read(again.Path(), true, second) || !SameResult(first, second)) {
        std::fprintf(stderr, "the result written again as arrays reads back otherwise\n");
        std::abort();
    }
    return 0;
}
