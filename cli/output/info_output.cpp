#include "cli/output/info_output.h"

#include <cmath>

#include "cli/text/json_text.h"
#include "cli/text/terminal_text.h"
#include "cli/text/utf8_text.h"
#include "platform/number_text.h"

namespace tintora::cli {

namespace {

const char* KindName(TValueKind kind) {
    switch (kind) {
        case vkInteger:
            return "integer";
        case vkReal:
            return "real";
        case vkString:
            break;
    }
    return "string";
}

const char* OutcomeName(TLoadOutcome outcome) {
    switch (outcome) {
        case TLoadOutcome::Refused:
            return "refused";
        case TLoadOutcome::Error:
            return "error";
        case TLoadOutcome::Complete:
            break;
    }
    return "complete";
}

std::string ValueText(const TKeyValSIR& param) {
    switch (param.Kind) {
        case vkInteger:
            return IntToStr(param.IntVal);
        case vkReal:
            return FloatToStr(param.RealVal);
        case vkString:
            break;
    }
    return EscapeControls(param.StrVal);
}

nlohmann::json ValueJson(const TKeyValSIR& param) {
    switch (param.Kind) {
        case vkInteger:
            return param.IntVal;
        case vkReal:
            // JSON has no NaN or infinity; null stands for them.
            if (!std::isfinite(param.RealVal)) return nullptr;
            return param.RealVal;
        case vkString:
            break;
    }
    return param.StrVal;
}

}  // namespace

std::string FormatInfoText(const TLoadRecord& record, const TImageParamData& params) {
    std::string text;
    for (const TRecordedLogLine& line : record.Log) {
        text += EscapeControls(line.Text);
        text += '\n';
    }
    text += "\nParameters:\n";
    for (const TKeyValSIR& param : params) {
        text += EscapeControls(param.Key);
        text += '\t';
        text += KindName(param.Kind);
        text += '\t';
        text += ValueText(param);
        text += '\n';
    }
    return text;
}

std::string FormatInfoJson(const TLoadRecord& record, const TImageParamData& params) {
    nlohmann::ordered_json object;
    object["file"] = record.File;
    if (!IsValidUtf8(record.File)) object["file_bytes"] = HexBytes(record.File);
    object["outcome"] = OutcomeName(record.Outcome);
    if (record.Outcome == TLoadOutcome::Error) object["error"] = record.ErrorMessage;

    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const TRecordedLogLine& line : record.Log) {
        log.push_back({{"text", line.Text}, {"em", line.Em}});
    }
    object["log"] = std::move(log);

    nlohmann::ordered_json questions = nlohmann::ordered_json::array();
    for (const TRecordedQuestion& q : record.Questions) {
        questions.push_back({{"message", q.Message},
                             {"code_position", q.CodePosition},
                             {"can_proceed", q.CanProceed},
                             {"answer", q.Answer}});
    }
    object["questions"] = std::move(questions);

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TKeyValSIR& param : params) {
        list.push_back(
            {{"key", param.Key}, {"kind", KindName(param.Kind)}, {"value", ValueJson(param)}});
    }
    object["params"] = std::move(list);
    return object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace tintora::cli
