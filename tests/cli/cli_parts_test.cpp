// The command-line tool's message parts called directly, so that they also
// run under the sanitizers: terminal escaping, the English renderings of
// the importer's texts, file names taken out of messages, the file check
// before any reader, and the default number of jobs.
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands/cli_options.h"
#include "cli/commands/importer_messages.h"
#include "cli/text/terminal_text.h"
#include "load/load_messages.h"
#include "platform/read_open.h"
#include "tests/cli/cli_runner.h"

namespace tintora::cli {
namespace {

using load::GroupedNumber;
using load::ShortReadText;
using load::WithoutFileName;

// Each row pairs raw bytes with the text expected for a terminal. A backslash in the input comes
// back doubled, so a name that really contains backslash and n cannot be confused with an escaped
// newline. Whole UTF-8 characters pass unchanged unless they are controls, as C2 9B is; bytes that
// form no complete character are each written as \xNN.
TEST(CliTerminalText, ControlsAndBrokenBytesAreEscapedAndTheRestKept) {
    struct {
        // Held as std::string because one row contains a NUL: its ten bytes are given with an
        // explicit length, and without that the text would end after nul. Some literals are split
        // before 2J or e since a hex escape swallows every hex digit that follows it.
        std::string bytes;
        std::string shown;
    } const cases[] = {
        {"plain name.png", "plain name.png"},
        {"a\\b", "a\\\\b"},
        {"two\nlines\r\ttab", "two\\nlines\\r\\ttab"},
        {"red\033[31m", "red\\x1B[31m"},
        {std::string("nul\0bell\a\x7F", 10), "nul\\x00bell\\x07\\x7F"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},  // CSI as a C1 control
        {"\x9B"
         "2J",
         "\\x9B2J"},  // the same byte alone, not UTF-8
        {"bild\xE5\xE4.png", "bild\\xE5\\xE4.png"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5"},
        {"\xF0\x9F\x98", "\\xF0\\x9F\\x98"},  // one broken character
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.bytes), c.shown) << c.shown;
}

TEST(CliImporterMessages, EveryTextOfTheReadersHasAnEnglishRendering) {
    struct {
        const char* swedish;
        const char* english;
    } const cases[] = {
        {"Filtypen kunde inte identifieras med hjälp av filtillägget (.gif). Vänligen ange "
         "filtypen manuellt.",
         "The file type could not be told from the file extension (.gif). Please give the file "
         "type."},
        {"Filtypen kunde inte identifieras med hjälp av filtillägget (). Vänligen ange filtypen "
         "manuellt.",
         "The file type could not be told from the file extension (). Please give the file type."},
        {"Filen uppger att den använder en kompressionsmetod (7) som inte stöds. Vill du ändå "
         "försöka läsa den?",
         "The file says it uses a compression method (7) that is not supported. Try to read it "
         "anyway?"},
        {"Filen uppger att den använder en kompressionsmetod (5) som inte är kompatibel med "
         "bildens bitdjup (8). Bilden kan inte avkodas.",
         "The file says it uses a compression method (5) that does not fit the picture's bit "
         "depth (8). The picture cannot be decoded."},
        {"Filens pHYs-block uppger en okänd storlek. Vill du ändå försöka läsa filen?",
         "The file's pHYs chunk gives a size that is not known. Try to read the file anyway?"},
        {"Filens sRGB-block uppger en okänd Rendering Intent. Vill du ändå försöka läsa filen?",
         "The file's sRGB chunk gives an unknown rendering intent. Try to read the file anyway?"},
        {"Blocket slutar vid byte 4294967300, bortom byte 2147483647 som en filposition kan nå. "
         "Filen kan inte läsas vidare.",
         "The chunk ends at byte 4294967300, beyond byte 2147483647, the furthest a file position "
         "can reach. The file cannot be read further."},
        {"Filen tar slut vid byte 45 innan något IEND-block har påträffats.",
         "The file ends at byte 45 before any IEND chunk has been found."},
    };
    // A text without a rendering yields an empty optional, which equals no string, so a missing
    // entry fails here without being dereferenced.
    for (const auto& c : cases) EXPECT_EQ(EnglishRendering(c.swedish), c.english) << c.swedish;
    // Every pattern, its variable parts filled in, renders without a
    // Swedish letter left.
    for (std::size_t i = 0; i < ImporterMessagePatternCount(); ++i) {
        std::string message = ImporterMessagePattern(i);
        // The search restarts from the beginning after each replacement and still ends, because
        // the inserted 12 holds no star: "(*) and (*)" becomes "(12) and (*)", then "(12) and
        // (12)".
        for (std::size_t at; (at = message.find('*')) != std::string::npos;) {
            message.replace(at, 1, "12");
        }
        const auto english = EnglishRendering(message);
        // Has to be an ASSERT, since the loop below dereferences the optional.
        ASSERT_TRUE(english.has_value()) << message;
        // "Vill du" catches a question left in Swedish whose words happen to have none of the
        // three letters.
        for (const char* letter : {"å", "ä", "ö", "Vill du"}) {
            EXPECT_EQ(english->find(letter), std::string::npos) << *english;
        }
    }
    // Texts the table does not know, the readers' English ones among them.
    for (const char* other :
         {"RLE8 not implemented", "", "Filens", "Angiven filtyp stöds inte. "}) {
        // "Filens" opens several known messages, such as the pHYs one, so this also shows that the
        // beginning of a message is not enough for a match.
        EXPECT_FALSE(EnglishRendering(other).has_value()) << other;
    }
}

// The string literals of a C++ source, escapes left as written.
std::vector<std::string> StringLiterals(const std::string& source) {
    std::vector<std::string> literals;
    for (std::size_t at = source.find('"'); at != std::string::npos;) {
        // A character literal '"' is no string.
        if (at > 0 && source[at - 1] == '\'' && at + 1 < source.size() && source[at + 1] == '\'') {
            at = source.find('"', at + 1);
            continue;
        }
        std::size_t end = at + 1;
        while (end < source.size() && source[end] != '"') end += source[end] == '\\' ? 2 : 1;
        if (end >= source.size()) break;
        // Only the text between the quotes is kept. Adjacent literals that the compiler would join
        // come out as separate entries, so one long message can appear here in several parts.
        literals.push_back(source.substr(at + 1, end - at - 1));
        // Starting beyond the closing quote keeps it from being taken as the opening of the next
        // literal.
        at = source.find('"', end + 1);
    }
    return literals;
}

// Every Swedish text in the readers is a whole message the table renders,
// or a piece of one of its patterns (a message built around a number);
// only the log lines, which stay as they are, are let through by name.
TEST(CliImporterMessages, TheTableCoversEverySwedishTextOfTheReaders) {
    const std::vector<std::string> logLines = {"Ett okänt block har påträffats: "};
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < ImporterMessagePatternCount(); ++i) {
        const std::string pattern = ImporterMessagePattern(i);
        // Cuts a pattern at its stars: "a (*) b" gives "a (" and ") b". For the last part star is
        // npos, and substr clamps the oversized length to the end of the pattern. A pattern
        // without a star gives itself as its single piece.
        for (std::size_t start = 0;;) {
            const std::size_t star = pattern.find('*', start);
            pieces.push_back(pattern.substr(start, star - start));
            if (star == std::string::npos) break;
            start = star + 1;
        }
    }
    const auto swedish = [](const std::string& text) {
        for (const char* mark : {"å", "ä", "ö", "Vill du", "Filen", "Filens"}) {
            if (text.find(mark) != std::string::npos) return true;
        }
        return false;
    };
    std::size_t seen = 0;
    // Looks at the directory itself and not below it; subdirectories are not entered.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TINTORA_SOURCE_DIR) + "/importer")) {
        if (entry.path().extension() != ".cpp") continue;
        for (const std::string& literal : StringLiterals(cli_test::ReadWholeFile(entry.path()))) {
            if (!swedish(literal)) continue;
            ++seen;
            const bool logLine =
                std::find(logLines.begin(), logLines.end(), literal) != logLines.end();
            // The literal is searched for in the piece, not the other way round, because a message
            // split over several source lines yields literals shorter than the piece they belong
            // to.
            const bool piece = std::any_of(pieces.begin(), pieces.end(), [&](const auto& p) {
                return p.find(literal) != std::string::npos;
            });
            EXPECT_TRUE(logLine || piece || EnglishRendering(literal).has_value())
                << entry.path().filename().string() << ": \"" << literal << "\"";
        }
    }
    // Without this the test would pass having checked nothing, for example if the sources moved
    // and the directory held no .cpp files.
    EXPECT_GT(seen, 20u) << "the readers' texts were not found";
}

// The replacement depends on where the name stands: a leading quoted name with its comma is
// dropped, while one inside a sentence, quoted or bare, becomes "the file". Other quoted text,
// such as the #define line, must survive, and a message without the name comes back unchanged.
TEST(CliLoadMessages, FileNameIsTakenOutOfMessagesThatGiveIt) {
    const std::string file = "dir/a b.png";
    struct {
        std::string message;
        std::string without;
    } const cases[] = {
        {"Cannot open file \"dir/a b.png\". No such file or directory",
         "Cannot open the file. No such file or directory"},
        {"\"dir/a b.png\", line 3: 'x' is not a valid integer value in \"#define a_width x\"",
         "line 3: 'x' is not a valid integer value in \"#define a_width x\""},
        {"Range check error: \"dir/a b.png\" defines the width -2; a picture cannot have a "
         "negative width",
         "Range check error: the file defines the width -2; a picture cannot have a negative "
         "width"},
        {"Cannot decode the pixels of dir/a b.png: the file ends",
         "Cannot decode the pixels of the file: the file ends"},
        {"Out of memory", "Out of memory"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutFileName(c.message, file), c.without);
    // Here the file is called "a", which is also an ordinary word, so replacing each occurrence
    // would garble the message.
    EXPECT_EQ(WithoutFileName("a a a", "a"), "a a a")
        << "a bare name is left where it may be a word";
}

// Commas separate groups of three digits counted from the right, so 999 has none and 16777216 gets
// two.
TEST(CliLoadMessages, ShortReadsInWordsWithGroupedNumbers) {
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(1200), "1,200");
    EXPECT_EQ(GroupedNumber(16777216), "16,777,216");
    // The number found comes before the number expected: 1200 rows were there out of 3000.
    EXPECT_EQ(ShortReadText({TShortReadUnit::BitmapRows, 1200, 3000}),
              "the file ends after 1,200 of 3,000 pixel rows; the missing pixels are counted as "
              "black");
}

// The reason a path is refused, in the words a line that names it shows.
std::optional<std::string> UnopenableBecause(const std::string& path) {
    try {
        ::close(OpenRegularFileForReading(path));
        return std::nullopt;
    } catch (const EFileOpenError& e) {
        return e.Reason();
    }
}

TEST(CliFileAccess, OnlyRegularReadableFilesPass) {
    cli_test::TScratchDir dir;
    const std::string regular = dir.Write("a.png", "x");
    const std::string fifo = (dir.Path() / "pipe.bmp").string();
    // A plain blocking open of a named pipe for reading waits until a writer appears, and none
    // does here. If the check were lost, this case could hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = (dir.Path() / "s.xbm").string();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with a byte to spare: copy adds no terminator, and the zeroed structure
    // supplies it. A long scratch directory stops the test here instead of writing past sun_path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // It is bind that creates the socket's entry in the file system; socket alone leaves no path
    // to test.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string link = (dir.Path() / "link.png").string();
    ASSERT_EQ(::symlink(regular.c_str(), link.c_str()), 0);
    const std::string dangling = (dir.Path() / "dangling.png").string();
    // The relative target is resolved from the link's own directory, where nothing has that name.
    ASSERT_EQ(::symlink("nowhere", dangling.c_str()), 0);

    // An empty reason means the path opens. Links are judged by their target: the one to a.png
    // passes, and the dangling one reports the missing file.
    struct {
        std::string path;
        std::optional<std::string> reason;
    } const cases[] = {
        {regular, std::nullopt},
        {link, std::nullopt},
        {dangling, "No such file or directory"},
        {(dir.Path() / "nope.png").string(), "No such file or directory"},
        {"", "No such file or directory"},
        {dir.Path().string(), "Is a directory"},
        {fifo, "Not a regular file (a named pipe)"},
        {socketPath, "Not a regular file (a socket)"},
        {"/dev/null", "Not a regular file (a character device)"},
        {regular + "/below", "Not a directory"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnopenableBecause(c.path), c.reason) << c.path;
    ::close(sock);
}

// taskset -c 0: one core to run on, one job.
TEST(CliOptions, DefaultJobsFollowTheCoresThisProcessMayUse) {
    // Kept so that the mask can be put back; otherwise tests run later in this process would stay
    // on one core.
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Picks the first core already allowed rather than core 0. In a container limited to cores 2
    // and 3, asking for core 0 alone would be refused.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    // Taken while the mask is narrowed, but compared only after it has been restored.
    const unsigned jobs = DefaultJobs();
    ::sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(jobs, 1u);
    // The second call must see the restored mask, so a result remembered from the first call would
    // fail wherever more than one core is allowed.
    EXPECT_EQ(DefaultJobs(), static_cast<unsigned>(CPU_COUNT(&before)));
}

}  // namespace
}  // namespace tintora::cli
