#include "cli/output/colour_name_text.h"

#include "cli/output/analysis_output.h"
#include "cli/output/colour_fields.h"
#include "cli/text/decimal_text.h"
#include "cli/text/json_text.h"

namespace tintora::cli {

std::string NameText(const near::TNearestName& nearest) {
    const std::string name(nearest.Named->Name);
    if (nearest.Exact) return name + " (exact)";
    return name + " (" + FixedDecimal(nearest.Distance, 2) + ")";
}

std::string CsvNameFields(const near::TNearestName& nearest) {
    return "," + CsvField(std::string(nearest.Named->Name)) + "," + HexText(nearest.Named->Colour) +
           "," + FixedDecimal(nearest.Distance, 4) + "," + (nearest.Exact ? "true" : "false");
}

std::string JsonNamedMember(near::TNameList list, const near::TNearestName& nearest) {
    return ", \"named\": {\"list\": \"" + std::string(near::NameListWord(list)) +
           "\", \"name\": " + JsonString(std::string(nearest.Named->Name)) + ", \"hex\": \"" +
           HexText(nearest.Named->Colour) + "\", \"distance\": " +
           FixedDecimal(nearest.Distance, 4) + ", \"exact\": " + (nearest.Exact ? "true" : "false") +
           "}";
}

}  // namespace tintora::cli
