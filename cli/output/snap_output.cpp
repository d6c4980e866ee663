#include "cli/output/snap_output.h"

#include "cli/output/analysis_output.h"
#include "cli/output/check_output.h"
#include "cli/text/decimal_text.h"
#include "cli/text/json_text.h"
#include "cli/text/terminal_text.h"

namespace tintora::cli {

namespace {

void Put(const TTextSink& sink, const std::string& text) { sink(text.data(), text.size()); }

}  // namespace

void WriteSnapText(const TSnapReport& report, const TTextSink& sink) {
    Put(sink, EscapeControls(report.File) + ": " +
                  Counted(report.ChangedPixels, "pixel", "pixels") + " changed, " +
                  Counted(report.LeftPixels, "stray pixel", "stray pixels") + " left; written as " +
                  EscapeControls(report.Output) + "\n");
    WriteStrayText(report.Output, report.Left, sink);
}

void WriteSnapCsvHeader(const TTextSink& sink) {
    Put(sink, "file,output,changed_pixels,left_pixels,left_colours\n");
}

void WriteSnapCsvRow(const TSnapReport& report, const TTextSink& sink) {
    Put(sink, CsvField(report.File) + "," + CsvField(report.Output) + "," +
                  std::to_string(report.ChangedPixels) + "," + std::to_string(report.LeftPixels) +
                  "," + std::to_string(report.Left.size()) + "\n");
}

void WriteSnapJsonLine(const TSnapReport& report, const TTextSink& sink) {
    Put(sink, "{" + JsonFileMembers(report.File) + ", " + JsonNameMembers("output", report.Output) +
                  ", \"changed_pixels\": " + std::to_string(report.ChangedPixels) +
                  ", \"left_pixels\": " + std::to_string(report.LeftPixels) +
                  ", \"left_colours\": " + StrayJsonArray(report.Left) + "}\n");
}

}  // namespace tintora::cli
