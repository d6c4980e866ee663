/*
 * Translates the importer's Swedish messages into English with a table of patterns and renderings.
 * EnglishRendering tries the patterns from the top; Match compares one with the message and cuts
 * out the variable parts, and Fill puts those parts into the English text. The parts are views
 * into the message, so they are valid only while it lives; Fill copies them into the string it
 * returns. The last two functions expose the patterns by index, so that a caller can go through
 * the table.
 */
#include "cli/commands/importer_messages.h"

#include <string_view>
#include <vector>

namespace tintora::cli {

namespace {

// "*" in a pattern stands for any text (never a "*" of its own), "{1}",
// "{2}" in the rendering for what the first and second matched.
struct TMessageRendering {
    // Compared with the message byte for byte, spaces, punctuation and Swedish letters included. A
    // change in the wording of a message needs the same change here, or the message is no longer
    // recognised.
    const char* Pattern;
    // A number in braces needs a matching "*" in the pattern; without one, Fill leaves the braces
    // in the text shown.
    const char* English;
};

// The first pattern that fits wins, so a broad pattern placed above a narrower one would hide it.
constexpr TMessageRendering kRenderings[] = {
    // The importer.
    {"Filtypen kunde inte identifieras med hjälp av filtillägget (*). Vänligen ange filtypen "
     "manuellt.",
     "The file type could not be told from the file extension ({1}). Please give the file type."},
    {"Angiven filtyp stöds inte.", "The given file type is not supported."},
    // The bitmap reader.
    {"Filen identifierar sig inte om en bitmappsbild (utan som typen *) . Vill du ändå försöka "
     "läsa den?",
     "The file does not say it is a bitmap (it says type {1}). Try to read it anyway?"},
    {"Filen uppger implicit att den inte använder BITMAPINFOHEADER, BITMAPV4HEADER eller "
     "BITMAPV5HEADER, när filhuvudets storlek anges (*). Vill du ändå försöka läsa den?",
     "By its header size ({1}) the file implies that it uses none of BITMAPINFOHEADER, "
     "BITMAPV4HEADER and BITMAPV5HEADER. Try to read it anyway?"},
    {"Filen verkar sakna information om pixelmatrisens storlek (satt till 0). Denna information "
     "kan emellertid återskapas. Vill du fortsätta att läsa filen?",
     "The file seems to lack the size of its pixel array (set to 0). It can be worked out, "
     "though. Go on reading the file?"},
    {"Filen uppger att den använder ett färgdjup (*) som inte stöds. Vill du ändå försöka läsa "
     "den?",
     "The file says it uses a colour depth ({1}) that is not supported. Try to read it anyway?"},
    {"Filen uppger att den använder en kompressionsmetod (*) som inte stöds. Vill du ändå "
     "försöka läsa den?",
     "The file says it uses a compression method ({1}) that is not supported. Try to read it "
     "anyway?"},
    {"Palettens längd (*) är större än högsta tillåtna storlek på 256 B. Vill du ändå försöka "
     "läsa den?",
     "The palette's length ({1}) is larger than the largest allowed, 256. Try to read it anyway?"},
    {"Det gick inte att säkert avgöra en bildlinjes storlek. Vill du ändå försöka läsa filen?",
     "The size of a picture line could not be told for certain. Try to read the file anyway?"},
    {"Filen uppger att den använder en kompressionsmetod (*) som inte är kompatibel med bildens "
     "bitdjup (*). Bilden kan inte avkodas.",
     "The file says it uses a compression method ({1}) that does not fit the picture's bit depth "
     "({2}). The picture cannot be decoded."},
    // The PNG reader.
    {"Filen identifierar sig inte som en PNG-bild. Vill du ändå försöka läsa den?",
     "The file does not say it is a PNG picture. Try to read it anyway?"},
    {"Ett block har ett namn som inte kan tolkas som fyra latinska ASCII-tecken. Vill du ändå "
     "försöka läsa filen?",
     "A chunk has a name that is not four Latin ASCII letters. Try to read the file anyway?"},
    {"Filens *-block uppger en okänd storlek. Vill du ändå försöka läsa filen?",
     "The file's {1} chunk gives a size that is not known. Try to read the file anyway?"},
    {"Filen uppger att den använder en okänd färgtyp. Vill du ändå försöka läsa den?",
     "The file says it uses an unknown colour type. Try to read it anyway?"},
    {"Filens bitdjup är inte kompatibelt med filens färgtyp. Vill du ändå försöka läsa den?",
     "The file's bit depth does not fit its colour type. Try to read it anyway?"},
    {"Filens uppger att den använder en okänd kompressionsmetod. Vill du ändå försöka läsa den?",
     "The file says it uses an unknown compression method. Try to read it anyway?"},
    {"Filens uppger att den använder en okänd filtermetod. Vill du ändå försöka läsa den?",
     "The file says it uses an unknown filter method. Try to read it anyway?"},
    {"Filens palett är till storleken inte en multipel av tre. Vill du ändå försöka läsa den?",
     "The size of the file's palette is not a multiple of three. Try to read it anyway?"},
    {"Filens tRNS-data är till storleken inte kompatibel med bitdjupet. Vill du ändå försöka "
     "läsa filen?",
     "The size of the file's tRNS data does not fit the bit depth. Try to read the file anyway?"},
    {"Filens tRNS-data refererar till en palett som (ännu) inte lästs in. Vill du ändå försöka "
     "läsa filen?",
     "The file's tRNS data refers to a palette that has not been read (yet). Try to read the "
     "file anyway?"},
    {"Filens tRNS-data innehåller fler dataposter än färger i paletten. Vill du ändå försöka "
     "läsa filen?",
     "The file's tRNS data holds more entries than the palette has colours. Try to read the file "
     "anyway?"},
    {"Filen innehåller tRNS-data som inte kan tolkas på grund av felaktig färgtyp. Vill du ändå "
     "försöka läsa filen?",
     "The file holds tRNS data that cannot be read because of a wrong colour type. Try to read "
     "the file anyway?"},
    {"Filens sRGB-block uppger en okänd Rendering Intent. Vill du ändå försöka läsa filen?",
     "The file's sRGB chunk gives an unknown rendering intent. Try to read the file anyway?"},
    {"Ett tEXt-område använder en tom nyckelordssträng. Vill du ändå försöka läsa filen?",
     "A tEXt chunk has an empty keyword. Try to read the file anyway?"},
    {"Blocket slutar vid byte *, bortom byte * som en filposition kan nå. Filen kan inte läsas "
     "vidare.",
     "The chunk ends at byte {1}, beyond byte {2}, the furthest a file position can reach. The "
     "file cannot be read further."},
    {"Filen tar slut vid byte * innan något IEND-block har påträffats.",
     "The file ends at byte {1} before any IEND chunk has been found."},
};

// The variable parts when `text` has the pattern's shape: the fixed pieces
// in order, the first at the start and the last at the end; each "*" takes
// the shortest text that lets the next piece follow.
std::optional<std::vector<std::string_view>> Match(std::string_view pattern,
                                                   std::string_view text) {
    std::vector<std::string_view> pieces;
    // Cuts the pattern at each "*": "a*b" gives "a" and "b", and a pattern with n stars gives n +
    // 1 pieces. A star at either end gives an empty piece, which fits anywhere.
    for (std::size_t start = 0;;) {
        const std::size_t star = pattern.find('*', start);
        // When no star is left, star is npos and the length is far too large; substr cuts it off
        // at the end of the pattern, which yields the last piece.
        pieces.push_back(pattern.substr(start, star - start));
        if (star == std::string_view::npos) break;
        start = star + 1;
    }
    if (!text.starts_with(pieces.front())) return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t at = pieces.front().size();
    // Without a star the text must equal the pattern, so anything after the only piece is a
    // mismatch. The empty list returned on success still counts as a match, unlike nullopt.
    if (pieces.size() == 1) {
        if (at != text.size()) return std::nullopt;
        return parts;
    }
    const std::string_view tail = pieces.back();
    // The length test keeps the first and last pieces from sharing characters. With "ab*ba" and
    // the text "aba", both ends fit, but 3 - 2 = 1 is less than 2, so there is no match.
    if (!text.ends_with(tail) || text.size() - tail.size() < at) return std::nullopt;
    const std::size_t end = text.size() - tail.size();
    // Visits only the pieces between the first and the last. A pattern with one star has none, and
    // its single part is added after the loop.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::size_t found = text.find(pieces[i], at);
        // A middle piece must end before the tail begins; otherwise the last part would have a
        // negative length.
        if (found == std::string_view::npos || found + pieces[i].size() > end) return std::nullopt;
        parts.push_back(text.substr(at, found - at));
        at = found + pieces[i].size();
    }
    // The last star takes all that remains before the tail. For "Blocket slutar vid byte 900,
    // bortom byte 800 som ..." the loop has stored "900", and this adds "800".
    parts.push_back(text.substr(at, end - at));
    return parts;
}

// Copies the English text and replaces each number in braces with the part of that position,
// counted from 1. Inserted text is not scanned again, so braces within a message come out
// unchanged.
std::string Fill(std::string_view english, const std::vector<std::string_view>& parts) {
    std::string out;
    for (std::size_t i = 0; i < english.size(); ++i) {
        if (english[i] == '{' && i + 2 < english.size() && english[i + 2] == '}') {
            // "{1}" gives index 0. A character below '1' gives a negative difference, which
            // becomes a huge unsigned value, so the single comparison below rejects it as well as
            // numbers that are too high.
            const std::size_t index = static_cast<std::size_t>(english[i + 1] - '1');
            if (index < parts.size()) {
                out += parts[index];
                // Together with the loop's own step this passes over all three characters of the
                // placeholder.
                i += 2;
                continue;
            }
        }
        out += english[i];
    }
    return out;
}

}  // namespace

// Returns nothing when no pattern fits, which leaves the caller to decide what to do with the
// original message.
std::optional<std::string> EnglishRendering(const std::string& message) {
    for (const TMessageRendering& rendering : kRenderings) {
        if (const auto parts = Match(rendering.Pattern, message)) {
            return Fill(rendering.English, *parts);
        }
    }
    return std::nullopt;
}

std::size_t ImporterMessagePatternCount() { return std::size(kRenderings); }

// The index is not checked: it must be below ImporterMessagePatternCount(). The text returned is
// the raw pattern, with its "*" still in place.
const char* ImporterMessagePattern(std::size_t index) { return kRenderings[index].Pattern; }

}  // namespace tintora::cli
