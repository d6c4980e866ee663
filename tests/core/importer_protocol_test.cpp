/*
 * Checks what the importer does around the format readers: picking one by extension or type code,
 * reporting through OnError and OnLogItem, collecting parameters and splitting bytes. Image and
 * ParamData are the shared results; a load that finds no reader leaves them alone, while a
 * dispatched one clears them before the file is opened. Trouble takes two routes: notices go to
 * the handler, or end in EAbort if there is none, and file failures are thrown as EInOutError.
 * Most tests use either a bare importer or one that records its questions.
 */
#include "importer/image_importer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "importer/file_extension.h"
#include "platform/exceptions.h"

namespace tintora {
namespace {

struct Question {
    std::string message;
    bool canProceed;
    std::string codePos;
};

// An importer whose handler records every question and gives one answer.
struct RecordingImporter : TSelvaneImageImporter {
    std::vector<Question> questions;
    // The handler captures this, so the object must stay where it was built: a copy would carry a
    // handler that still records into the original.
    explicit RecordingImporter(bool answer) {
        OnError = [this, answer](const std::string& m, bool can, bool& proceed,
                                 const std::string& pos) {
            questions.push_back({m, can, pos});
            proceed = answer;
        };
    }
};

// A dot counts only after the last slash, backslash or colon, so "dir.d/file" has no extension
// while "C:.bmp" has ".bmp". The dot belongs to the result, which is why "trailing." gives ".",
// and the case of the letters is kept.
TEST(FileExtension, LastDotOfTheNameOnly) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"LOGO.BMP", ".BMP"}, {"scan.Dib", ".Dib"}, {"noext", ""},       {"dir.d/file", ""},
        {"dir.d\\file", ""},  {"c:file", ""},       {"a.b.png", ".png"}, {"/x/y.z/w.xbm", ".xbm"},
        {"trailing.", "."},   {"C:.bmp", ".bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractFileExt(c.name), c.extension) << c.name;
}

// The handler says yes, yet the load still gives up with -1 because a notice cannot be overruled.
// The message shows the extension in lower case, .jpeg for .JPEG, and the ".png" in the folder
// name plays no part.
TEST(LoadImage, UnknownExtensionIsANoticeThatLeavesTheResults) {
    RecordingImporter importer(true);
    importer.AddParamInteger("Width", 5);
    auto previous = std::make_shared<TPixmap>(TPixmap{{1, 2}});
    importer.Image = previous;

    EXPECT_EQ(importer.LoadImage("/some/folder.png/photo.JPEG"), -1);
    ASSERT_EQ(importer.questions.size(), 1u);
    EXPECT_EQ(importer.questions[0].message,
              "Filtypen kunde inte identifieras med hjälp av filtillägget (.jpeg). Vänligen ange "
              "filtypen manuellt.");
    EXPECT_FALSE(importer.questions[0].canProceed);
    EXPECT_EQ(importer.questions[0].codePos, "ImageImporter.LoadImage");
    // Compares the pointers, not the pixels: the very same map must still be in place, not an
    // equal copy.
    EXPECT_EQ(importer.Image, previous);
    EXPECT_EQ(importer.ParamData.size(), 1u);

    // With no extension at all the message keeps its empty parentheses. The earlier question is
    // still recorded, so this one is at index 1.
    EXPECT_EQ(importer.LoadImage("README"), -1);
    EXPECT_EQ(importer.questions[1].message,
              "Filtypen kunde inte identifieras med hjälp av filtillägget (). Vänligen ange "
              "filtypen manuellt.");
}

// Covers both ways of finding no reader, an unknown extension and an unsupported type code. Either
// notice turns into EAbort when OnError is unset.
TEST(LoadImage, WithoutAHandlerTheFirstNoticeAborts) {
    TSelvaneImageImporter importer;
    EXPECT_THROW(importer.LoadImage("photo.jpeg"), EAbort);
    EXPECT_THROW(importer.LoadImage("photo.bmp", 3), EAbort);
}

// An explicit type code takes precedence over the ".bmp" in the name. Unlike an unknown extension,
// this path returns the elapsed time and not -1, so callers cannot tell the failure from the
// return value. The upper bound is deliberately loose.
TEST(LoadImage, UnsupportedTypeCodeIsANoticeAndReturnsTheTime) {
    RecordingImporter importer(true);
    const std::int32_t elapsed = importer.LoadImage("whatever.bmp", 3);
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 1000);
    ASSERT_EQ(importer.questions.size(), 1u);
    EXPECT_EQ(importer.questions[0].message, "Angiven filtyp stöds inte.");
    EXPECT_EQ(importer.questions[0].codePos, "ImageImporter.LoadImage");
}

// With no handler set, an extension that was not recognised would throw EAbort. Getting
// EInOutError instead proves that a reader was chosen, whatever the case of the letters, and that
// it then failed to open the file.
TEST(LoadImage, DispatchIsCaseInsensitiveAndMissingFilesAreIOErrors) {
    TSelvaneImageImporter importer;
    importer.Image = std::make_shared<TPixmap>(TPixmap{{1}});
    importer.AddParamInteger("Width", 1);
    for (const char* name : {"/nonexistent/LOGO.BMP", "/nonexistent/scan.Dib", "/nonexistent/a.PNG",
                             "/nonexistent/icon.XBM"}) {
        EXPECT_THROW(importer.LoadImage(name), EInOutError) << name;
        EXPECT_TRUE(importer.Image->empty()) << "the reader cleared the results first: " << name;
        EXPECT_TRUE(importer.ParamData.empty()) << name;
    }
}

// No process writes to these pipes, so an ordinary blocking open for reading would wait forever
// and hang the test. The importer has to turn them down without waiting, and a folder with a
// picture's extension likewise.
TEST(LoadImage, NamedPipesAndFoldersEndAtOnceWithAnIOErrorNamingThem) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tintora-importer-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so the string must be modifiable and is
    // read as the path only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    std::vector<std::string> paths;
    for (const char* name : {"pipe.bmp", "pipe.png", "pipe.xbm"}) {
        paths.push_back((dir / name).string());
        ASSERT_EQ(::mkfifo(paths.back().c_str(), 0600), 0);
    }
    paths.push_back((dir / "folder.bmp").string());
    std::filesystem::create_directory(paths.back());
    for (const std::string& path : paths) {
        RecordingImporter importer(true);
        // Caught by hand, since the message must be searched for the path as well as the type
        // being checked.
        try {
            importer.LoadImage(path);
            ADD_FAILURE() << path << " was loaded";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_TRUE(importer.questions.empty()) << path;
    }
    std::filesystem::remove_all(dir);
}

// AskToProceed returns yes only if the question allows it and the handler agrees. A handler that
// never touches its proceed argument counts as a refusal, so that value has to start out false.
TEST(AskToProceed, NoticesNeverProceedAndAnUnansweredHandlerSaysNo) {
    RecordingImporter yes(true);
    EXPECT_TRUE(yes.AskToProceed("Pos", "Q", true));
    EXPECT_FALSE(yes.AskToProceed("Pos", "N", false));
    EXPECT_EQ(yes.questions[1].message, "N");
    EXPECT_EQ(yes.questions[1].codePos, "Pos");

    TSelvaneImageImporter silent;
    silent.OnError = [](const std::string&, bool, bool&, const std::string&) {};
    EXPECT_FALSE(silent.AskToProceed("Pos", "Q", true));
}

// Tries each condition alone and then both together. The first call also shows that logging
// without a receiver does nothing, where calling an empty std::function would throw.
TEST(Log, NeedsBothTheReceiverAndDoLog) {
    TSelvaneImageImporter importer;
    std::vector<std::pair<std::string, bool>> lines;
    importer.DoLog = true;
    importer.Log("no receiver", false);
    importer.OnLogItem = [&lines](const std::string& line, bool em) {
        lines.emplace_back(line, em);
    };
    importer.DoLog = false;
    importer.Log("not logging", false);
    importer.DoLog = true;
    importer.Log("shown", true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::pair<std::string, bool>{"shown", true}));
}

// Parameters form a list, not a map: adding "Width" twice keeps both records. Each record fills
// the field of its kind and leaves the others zero or empty.
TEST(Params, RecordsKeepOrderRepeatsAndOnlyTheirOwnValue) {
    TSelvaneImageImporter importer;
    importer.AddParamInteger("Width", 5);
    importer.AddParamInteger("Width", 5);
    importer.AddParamString("Header", "BITMAPINFOHEADER");
    importer.AddParamReal("File Size", 70.5);
    ASSERT_EQ(importer.ParamData.size(), 4u);
    EXPECT_EQ(importer.ParamData[1].Key, "Width");
    EXPECT_EQ(importer.ParamData[1].Kind, vkInteger);
    EXPECT_EQ(importer.ParamData[1].IntVal, 5);
    EXPECT_TRUE(importer.ParamData[1].StrVal.empty());
    EXPECT_EQ(importer.ParamData[2].Kind, vkString);
    EXPECT_EQ(importer.ParamData[2].IntVal, 0);
    EXPECT_EQ(importer.ParamData[3].Kind, vkReal);
    EXPECT_EQ(importer.ParamData[3].RealVal, 70.5);
    EXPECT_EQ(importer.ParamData[3].IntVal, 0);

    // This second owner keeps the old map alive across ClearResults, so the pointer comparison
    // below cannot be fooled by a reused address.
    auto held = importer.Image;
    importer.ClearResults();
    EXPECT_TRUE(importer.ParamData.empty());
    EXPECT_NE(importer.Image, held) << "a new map replaces the old one; holders keep theirs";
    EXPECT_TRUE(importer.Image->empty());
}

// 0xA5 splits into 10 and 5. 0x80 and 0x01 each have a single bit set, at opposite ends, which
// fixes Bit7 as the highest and Bit0 as the lowest.
TEST(Splits, NibblesBitsAndInvertedBits) {
    TSelvaneImageImporter importer;
    importer.CurrentByte = 0xA5;
    importer.SplitNibbles();
    EXPECT_EQ(importer.HighNibble, 10);
    EXPECT_EQ(importer.LowNibble, 5);

    importer.CurrentByte = 0x80;
    importer.SplitBits();
    EXPECT_EQ(importer.Bit7, 1);
    for (const std::uint8_t bit : {importer.Bit6, importer.Bit5, importer.Bit4, importer.Bit3,
                                   importer.Bit2, importer.Bit1, importer.Bit0})
        EXPECT_EQ(bit, 0);

    importer.CurrentByte = 0x01;
    importer.SplitInvertedBits();
    // The inversion is written back to CurrentByte, 0x01 becoming 0xFE, so code that needs the
    // original byte must save it first.
    EXPECT_EQ(importer.CurrentByte, 0xFE);
    EXPECT_EQ(importer.Bit0, 0);
    for (const std::uint8_t bit : {importer.Bit7, importer.Bit6, importer.Bit5, importer.Bit4,
                                   importer.Bit3, importer.Bit2, importer.Bit1})
        EXPECT_EQ(bit, 1);
}

}  // namespace
}  // namespace tintora
