#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/byte_file.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/text_line_reader.h"

namespace tintora {
namespace {

std::filesystem::path WriteTemp(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tintora-platform-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(NumberText, RealsInTheGeneralForm) {
    const struct {
        long double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1.5L, "1.5"},
        {-2, "-2"},
        {72.009, "72.009"},
        {2835 * 0.0254, "72.009"},
        {16777216, "16777216"},
        {4294967295.0L, "4294967295"},
        {0.1, "0.1"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {100000000000000.0L, "100000000000000"},
        {1e15L, "1E15"},
        {1.5e20L, "1.5E20"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {123456.789L, "123456.789"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
    EXPECT_EQ(BoolToStr(true), "True");
    EXPECT_EQ(BoolToStr(false), "False");
    EXPECT_EQ(IntToStr(-10), "-10");
    EXPECT_EQ(UIntToStr(4294967295u), "4294967295");
}

TEST(NumberText, TextToIntegerFollowsTheRunTimeRules) {
    const struct {
        const char* text;
        std::int32_t value;
    } good[] = {
        {"16", 16},
        {"   16", 16},
        {"-5", -5},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X10", 16},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"007", 7},
    };
    for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    for (const char* bad : {"", " ", "16 ", "\t16", "1a", "0x", "$", "--1", "2147483648",
                            "-2147483649", "$100000000", "1 6"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << '"' << bad << '"';
    }
}

TEST(NumberText, Latin1BecomesUtf8AndLowerCaseTouchesAsciiOnly) {
    EXPECT_EQ(Latin1ToUtf8("Caf\xE9 \xFF"), "Caf\xC3\xA9 \xC3\xBF");
    EXPECT_EQ(LowerCaseAscii("ABC.Dib\xC9"), "abc.dib\xC9");
}

TEST(ByteFile, ShortReadsAtTheEndAreNotErrors) {
    const auto path = WriteTemp("bytes", "abcdef");
    TByteFile file(path.string());
    char buffer[8] = "1234567";
    EXPECT_EQ(file.BlockRead(buffer, 4), 4u);
    EXPECT_EQ(file.Position(), 4);
    EXPECT_EQ(file.BlockRead(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 4), "efcd") << "undelivered bytes keep their contents";
    file.Seek(100);
    EXPECT_EQ(file.BlockRead(buffer, 4), 0u);
    EXPECT_EQ(file.Size(), 6);
    file.Close();
    std::filesystem::remove(path);
}

TEST(ByteFile, MissingFilesAndFoldersAreIOErrorsNamingThePath) {
    try {
        TByteFile file("/nonexistent/x.bmp");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/x.bmp"), std::string::npos);
    }
    EXPECT_THROW(TByteFile(std::filesystem::temp_directory_path().string()), EInOutError);
}

// A folder of its own for one test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tintora-platform-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Both ways in which the readers open a file refuse anything but a regular
// file at once, naming it; a named pipe without a writer would otherwise
// hold the open (or the first read) forever.
TEST(OpenForReading, PipesFoldersAndDevicesAreRefusedAtOnceNamingThePath) {
    ScratchDir dir;
    const std::string fifo = (dir.Path() / "pipe.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir.Path() / "folder.xbm").string();
    std::filesystem::create_directory(folder);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "Not a regular file (a named pipe)"},
        {folder, "Is a directory"},
        {"/dev/null", "Not a regular file (a character device)"},
    };
    for (const auto& c : cases) {
        for (const bool lines : {false, true}) {
            try {
                if (lines) {
                    TTextLineReader reader(c.path);
                } else {
                    TByteFile file(c.path);
                }
                ADD_FAILURE() << c.path << " was opened";
            } catch (const EInOutError& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find("\"" + c.path + "\""), std::string::npos) << message;
                EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            }
        }
    }
}

TEST(TextLineReader, LineEndsAndCtrlZ) {
    const auto path = WriteTemp("lines", "one\r\ntwo\nthree\rstill\n\nlast\x1Ahidden\n");
    TTextLineReader reader(path.string());
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\rstill", "", "last"}));
    std::filesystem::remove(path);

    const auto noEnd = WriteTemp("noend", "only");
    TTextLineReader single(noEnd.string());
    ASSERT_TRUE(single.ReadLine(line));
    EXPECT_EQ(line, "only");
    EXPECT_FALSE(single.ReadLine(line));
    std::filesystem::remove(noEnd);

    const auto empty = WriteTemp("empty", "");
    TTextLineReader none(empty.string());
    EXPECT_FALSE(none.ReadLine(line));
    std::filesystem::remove(empty);
}

}  // namespace
}  // namespace tintora
