#pragma once
// The tables analyze writes of a whole set, file by file: --format matrix
// (a row per file, a column per colour of the set) and --format classes (a
// row per colour: pixels, share, files holding it, weight). Each file's
// tally is added as it is done, in the order given; the table is written
// once the last file is in, since its columns (its rows) are the colours of
// the whole set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/colour_count.h"
#include "cli/commands/cli_options.h"
#include "cli/results/failed_file.h"

namespace tintora::cli {

class TSetTable {
public:
    virtual ~TSetTable() = default;
    // A file's tally; raises ERangeError or std::bad_alloc when it cannot
    // be added, the table then as it was, or another Exception when the
    // matrix's rows cannot be kept, the table then never to be written.
    virtual void Add(const std::string& file, const std::vector<TColourCount>& entries) = 0;
    virtual void Add(const std::string& file, const std::vector<TColourTotal>& entries) = 0;
    // A file that was not counted: named on standard error already; the
    // classes' JSON records it too.
    virtual void AddFailure(const TFailedFile& failed) = 0;
    virtual std::uint64_t Files() const = 0;
    // Whether a run that counted nothing still writes the table (the JSON
    // that records its failures).
    virtual bool RecordsFailures() const = 0;
    // The table on standard output; raises Exception when the matrix's rows
    // cannot be read back.
    virtual void Write() = 0;
};

// The table the options ask for, or null when they ask for a listing;
// raises Exception when the matrix finds no room for its rows.
std::unique_ptr<TSetTable> MakeSetTable(const TCliOptions& options);

}  // namespace tintora::cli
