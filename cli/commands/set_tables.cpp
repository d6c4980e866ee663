#include "cli/commands/set_tables.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "cli/output/class_output.h"
#include "cli/output/matrix_output.h"
#include "cli/output/standard_output.h"
#include "cli/results/class_table.h"
#include "cli/results/matrix_spool.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// The places of the classes in the order shown: first appearance, or the
// most pixels first (ties in first-appearance order).
std::vector<std::uint32_t> Order(const std::vector<TColourClass>& classes, TAnalysisOrder order) {
    std::vector<std::uint32_t> places(classes.size());
    std::iota(places.begin(), places.end(), 0u);
    if (order == TAnalysisOrder::MostFrequent) {
        std::stable_sort(places.begin(), places.end(),
                         [&classes](std::uint32_t a, std::uint32_t b) {
                             return classes[a].Pixels > classes[b].Pixels;
                         });
    }
    return places;
}

TTallyKey KeyOf(const TCliOptions& options) {
    return options.Alpha ? TTallyKey::Rgba : TTallyKey::Rgb;
}

// Each file's counts wait in the spool, sparse, until the set's colours
// are known; then the header, and the rows read back in order, each spread
// out over the columns.
class TMatrixTable final : public TSetTable {
public:
    explicit TMatrixTable(const TCliOptions& options)
        : classes_(KeyOf(options)), order_(options.Order), alpha_(options.Alpha) {}

    void Add(const std::string& file, const std::vector<TColourCount>& entries) override {
        AddRow(file, entries);
    }
    void Add(const std::string& file, const std::vector<TColourTotal>& entries) override {
        AddRow(file, entries);
    }
    void AddFailure(const TFailedFile&) override {}
    std::uint64_t Files() const override { return classes_.Files(); }
    bool RecordsFailures() const override { return false; }

    void Write() override {
        if (broken_) throw Exception("the matrix is not written: " + *broken_);
        const std::vector<TColourClass>& classes = classes_.Classes();
        const std::vector<std::uint32_t> columns = Order(classes, order_);
        const TTextSink sink = StandardOutputSink();
        WriteMatrixHeader(classes, columns, alpha_, sink);
        std::vector<std::uint64_t> counts(classes.size(), 0);
        spool_.ReadBack([&](const std::string& file, const std::vector<TMatrixCell>& cells) {
            if (StandardOutputFailed()) return;  // the run ends with status 5 as it is
            for (const TMatrixCell& cell : cells) counts[cell.Place] = cell.Count;
            WriteMatrixRow(file, counts, columns, sink);
            for (const TMatrixCell& cell : cells) counts[cell.Place] = 0;
            SettleStandardOutput();
        });
    }

private:
    template <class Entry>
    void AddRow(const std::string& file, const std::vector<Entry>& entries) {
        if (broken_) throw Exception(*broken_);
        const std::vector<std::uint32_t> places = classes_.AddFile(entries);
        std::vector<TMatrixCell> cells(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) cells[i] = {places[i], entries[i].Count};
        try {
            spool_.Append(file, cells);
        } catch (const Exception& e) {
            broken_ = e.what();
            throw;
        }
    }

    TClassTable classes_;
    TMatrixSpool spool_;
    TAnalysisOrder order_;
    bool alpha_;
    std::optional<std::string> broken_;  // why the spool can no longer be trusted
};

class TClassesTable final : public TSetTable {
public:
    explicit TClassesTable(const TCliOptions& options)
        : classes_(KeyOf(options)), options_(options) {}

    void Add(const std::string&, const std::vector<TColourCount>& entries) override {
        classes_.AddFile(entries);
    }
    void Add(const std::string&, const std::vector<TColourTotal>& entries) override {
        classes_.AddFile(entries);
    }
    void AddFailure(const TFailedFile& failed) override { failed_.push_back(failed); }
    std::uint64_t Files() const override { return classes_.Files(); }
    bool RecordsFailures() const override {
        return options_.Format == TAnalysisFormat::Json && !failed_.empty();
    }

    void Write() override {
        TClassReport report;
        report.Classes = &classes_.Classes();
        report.Weights = MedianFrequencyWeights(classes_.Classes());
        report.Files = classes_.Files();
        report.TotalPixels = classes_.TotalPixels();
        report.Shown = Order(classes_.Classes(), options_.Order);
        if (options_.Top && *options_.Top < report.Shown.size()) {
            report.Shown.resize(static_cast<std::size_t>(*options_.Top));
        }
        report.Alpha = options_.Alpha;
        report.Failed = &failed_;
        const TTextSink sink = StandardOutputSink();
        switch (options_.Format) {
            case TAnalysisFormat::Csv:
                WriteClassesCsv(report, sink);
                return;
            case TAnalysisFormat::Json:
                WriteClassesJson(report, sink);
                return;
            default:
                WriteClassesText(report, sink);
                return;
        }
    }

private:
    TClassTable classes_;
    const TCliOptions& options_;
    std::vector<TFailedFile> failed_;
};

}  // namespace

std::unique_ptr<TSetTable> MakeSetTable(const TCliOptions& options) {
    if (options.Format == TAnalysisFormat::Matrix) return std::make_unique<TMatrixTable>(options);
    if (options.Command == TCommand::Classes) return std::make_unique<TClassesTable>(options);
    return nullptr;
}

}  // namespace tintora::cli
