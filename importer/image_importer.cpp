/*
 * Picks a reader by extension or type code, runs it and times it. The readers report back through
 * the helpers here, which pass questions to OnError and log lines to OnLogItem and append named
 * parameters to ParamData. The Split helpers unpack CurrentByte into the nibble and bit members,
 * so a reader has to set CurrentByte before calling them.
 */
#include "importer/image_importer.h"

#include "common/value_conversions.h"
#include "importer/file_extension.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/tick_clock.h"

namespace tintora {

TSelvaneImageImporter::TSelvaneImageImporter() : Image(std::make_shared<TPixmap>()) {}

std::int32_t TSelvaneImageImporter::LoadImage(const std::string& FileName) {
    const std::string extension = LowerCaseAscii(ExtractFileExt(FileName));
    if (extension == ".bmp" || extension == ".dib") return LoadImage(FileName, iftBMP);
    if (extension == ".png") return LoadImage(FileName, iftPNG);
    if (extension == ".xbm") return LoadImage(FileName, iftXBM);
    AskToProceed("ImageImporter.LoadImage",
                 "Filtypen kunde inte identifieras med hjälp av filtillägget (" + extension +
                     "). Vänligen ange filtypen manuellt.",
                 false);
    // Reached only when OnError is assigned, since without it AskToProceed throws EAbort.
    return -1;
}

std::int32_t TSelvaneImageImporter::LoadImage(const std::string& FileName, std::uint8_t FileType) {
    const std::uint32_t started = GetTickCount();
    switch (FileType) {
        case iftBMP:
            ReadBMP(FileName);
            break;
        case iftPNG:
            LoadPNG(FileName);
            break;
        case iftXBM:
            LoadXBM(FileName);
            break;
        default:
            AskToProceed("ImageImporter.LoadImage", "Angiven filtyp stöds inte.", false);
            break;
    }
    // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and
    // an end of 0x10 give 32.
    return static_cast<std::int32_t>(GetTickCount() - started);
}

std::int32_t TSelvaneImageImporter::LoadImage(TByteFile& Source, std::uint8_t FileType) {
    const std::uint32_t started = GetTickCount();
    // An unsupported type leaves the position of the caller's file alone.
    if (FileType == iftBMP || FileType == iftPNG || FileType == iftXBM) Source.Seek(0);
    switch (FileType) {
        case iftBMP:
            ReadBMP(Source);
            break;
        case iftPNG:
            LoadPNG(Source);
            break;
        case iftXBM:
            LoadXBM(Source);
            break;
        default:
            AskToProceed("ImageImporter.LoadImage", "Angiven filtyp stöds inte.", false);
            break;
    }
    return static_cast<std::int32_t>(GetTickCount() - started);
}

bool TSelvaneImageImporter::AskToProceed(const std::string& CodePosID,
                                         const std::string& ErrorMessage, bool CanTryProceed) {
    if (!OnError) throw EAbort();
    // A handler that forgets to answer has said no.
    bool TryProceed = false;
    OnError(ErrorMessage, CanTryProceed, TryProceed, CodePosID);
    // The handler's yes counts only where going on is possible; with CanTryProceed false the call
    // is a mere notice and the answer is false.
    return CanTryProceed && TryProceed;
}

void TSelvaneImageImporter::Log(const std::string& LogItem, bool em) {
    if (OnLogItem && DoLog) OnLogItem(LogItem, em);
}

void TSelvaneImageImporter::AddParamString(const std::string& Key, const std::string& Value) {
    TKeyValSIR record;
    // Kind names the one value field that is filled; the other two keep their defaults.
    record.Kind = vkString;
    record.Key = Key;
    record.StrVal = Value;
    ParamData.push_back(std::move(record));
}

void TSelvaneImageImporter::AddParamInteger(const std::string& Key, std::int32_t Value) {
    TKeyValSIR record;
    record.Kind = vkInteger;
    record.Key = Key;
    record.IntVal = Value;
    ParamData.push_back(std::move(record));
}

void TSelvaneImageImporter::AddParamReal(const std::string& Key, double Value) {
    TKeyValSIR record;
    record.Kind = vkReal;
    record.Key = Key;
    record.RealVal = Value;
    ParamData.push_back(std::move(record));
}

void TSelvaneImageImporter::ClearResults() {
    // A new map rather than an emptied one: whoever still holds the old reference keeps its
    // picture.
    Image = std::make_shared<TPixmap>();
    ParamData.clear();
    ShortRead.reset();
}

void TSelvaneImageImporter::SplitNibbles() { ByteToNibbles(CurrentByte, HighNibble, LowNibble); }

void TSelvaneImageImporter::SplitBits() {
    ByteToBits(CurrentByte, Bit7, Bit6, Bit5, Bit4, Bit3, Bit2, Bit1, Bit0);
}

void TSelvaneImageImporter::SplitInvertedBits() {
    // The inversion is stored back, so CurrentByte itself changes (0xA0 becomes 0x5F) and a second
    // call would undo the first.
    CurrentByte = static_cast<std::uint8_t>(~CurrentByte);
    SplitBits();
}

}  // namespace tintora
