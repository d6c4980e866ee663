// The public BMP suite, every file answered yes and answered no: nothing
// escapes but the importer's own clear errors, good files load completely,
// and files that show one picture in different layouts decode alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "importer/bmp_geometry.h"
#include "platform/exceptions.h"
#include "tests/core/bmp_test_support.h"

namespace tintora {
namespace {

using namespace bmptest;
namespace fs = std::filesystem;

// The root folder is fixed at build time by a macro, and the tests below reach its subfolders g, q
// and b from it.
const fs::path kSuite = fs::path(TINTORA_SUITES_DIR) / "bmpsuite";

struct Outcome {
    std::vector<Question> Questions;
    std::string Error;  // what() of an escaping importer error, else empty
    // Can be true together with a non-empty Error: a load refused while stretching has already
    // recorded its last parameter. A test that wants a clean finish must check both.
    bool Complete = false;
    TPixmapRef Image;
};

// Each call builds its own Recorder, because an importer carries palette entries and masks from
// one load into the next; sharing one would make a file's result depend on the files before it.
// Only the Exception family is caught here, so anything else travels on to the caller and fails
// its test.
Outcome LoadCorpusFile(const fs::path& path, bool answer) {
    Recorder r;
    r.AnswerAll(answer);
    Outcome outcome;
    try {
        r.Importer.LoadImage(path.string());
    } catch (const Exception& e) {
        outcome.Error = e.what();
    }
    outcome.Questions = r.Questions;
    // A finished load records this parameter last, so its presence shows that the headers and the
    // pixels were passed. It is missing when a declined question or an error ended the load
    // earlier.
    outcome.Complete = r.Param("Important Colours") != nullptr;
    outcome.Image = r.Importer.Image;
    return outcome;
}

// The folder's bitmaps, sorted; a missing or empty folder fails the test
// rather than letting it pass over nothing.
std::vector<fs::path> SuiteFiles(const std::string& folder) {
    std::vector<fs::path> files;
    // With an error_code neither opening the folder nor stepping through it throws. The code is
    // looked at again after the loop, so a listing that breaks off halfway is reported as well as
    // a missing folder.
    std::error_code error;
    for (fs::directory_iterator entry(kSuite / folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // The comparison is case-sensitive, so a name ending in .BMP is not picked up.
        if (entry->path().extension() == ".bmp") files.push_back(entry->path());
    }
    if (error || files.empty()) {
        ADD_FAILURE() << "no bitmaps in " << (kSuite / folder).string() << ": " << error.message();
    }
    // Directory order is unspecified; sorting keeps the order of runs and of the printed report
    // the same everywhere.
    std::sort(files.begin(), files.end());
    return files;
}

// One line for failure messages and the report: Q marks a question that offers to go on, N one
// that does not.
std::string Summary(const Outcome& o) {
    std::ostringstream out;
    for (const Question& q : o.Questions) {
        out << (q.CanTryProceed ? "[Q " : "[N ") << q.CodePos << "] " << q.Message.substr(0, 60)
            << " | ";
    }
    if (!o.Error.empty()) out << "ERROR " << o.Error;
    out << (o.Complete ? " => complete" : " => stopped");
    return out.str();
}

TEST(BmpCorpus, EveryFileEndsInADefinedOutcome) {
    for (const char* folder : {"g", "q", "b"}) {
        for (const fs::path& file : SuiteFiles(folder)) {
            for (bool answer : {true, false}) {
                Outcome o;
                // Anything but the importer's own exceptions fails the test.
                ASSERT_NO_THROW(o = LoadCorpusFile(file, answer)) << file;
                // The report is opt-in: setting the variable to any value prints one line per
                // file, for the yes run only.
                if (answer && std::getenv("TINTORA_BMP_CORPUS_REPORT")) {
                    std::cout << folder << "/" << file.filename().string() << ": " << Summary(o)
                              << "\n";
                }
                const TPixmap& image = *o.Image;
                // An empty picture passes, since image[0] is touched only inside the loop.
                for (const TConstPixelRowRef row : image)
                    ASSERT_EQ(row.size(), image[0].size()) << file;
            }
        }
    }
}

TEST(BmpCorpus, GoodFilesLoadCompletelyWhenEveryQuestionIsAnsweredYes) {
    for (const fs::path& file : SuiteFiles("g")) {
        const Outcome o = LoadCorpusFile(file, true);
        EXPECT_TRUE(o.Complete && o.Error.empty()) << file << ": " << Summary(o);
    }
}

TEST(BmpCorpus, UncompressedGoodFilesAskNothing) {
    for (const char* name :
         {"pal1.bmp",       "pal1bg.bmp",   "pal1wb.bmp",      "pal4.bmp",      "pal4gs.bmp",
          "pal8.bmp",       "pal8gs.bmp",   "pal8topdown.bmp", "pal8v4.bmp",    "pal8v5.bmp",
          "pal8w124.bmp",   "pal8w125.bmp", "pal8w126.bmp",    "rgb16-565.bmp", "rgb16-565pal.bmp",
          "rgb16bfdef.bmp", "rgb24.bmp",    "rgb24pal.bmp",    "rgb32.bmp",     "rgb32bf.bmp",
          "rgb32bfdef.bmp"}) {
        // Answering no makes the check strict: a question that did come up would be declined, not
        // waved through.
        const Outcome o = LoadCorpusFile(kSuite / "g" / name, false);
        EXPECT_TRUE(o.Questions.empty()) << name << ": " << Summary(o);
        EXPECT_TRUE(o.Complete) << name;
    }
}

// Counts pixels whose colours differ. A different shape gives SIZE_MAX, so it can't be taken for a
// match. Whole words are not compared because an unmasked 32-bit file keeps its stored fourth byte
// as alpha, while 24-bit pixels get 255.
std::size_t DifferingPixels(const TPixmap& a, const TPixmap& b) {
    if (a.size() != b.size()) return SIZE_MAX;
    std::size_t differing = 0;
    for (std::size_t y = 0; y < a.size(); ++y) {
        if (a[y].size() != b[y].size()) return SIZE_MAX;
        for (std::size_t x = 0; x < a[y].size(); ++x) {
            if (!SameRGB(a[y][x], b[y][x])) ++differing;
        }
    }
    return differing;
}

TEST(BmpCorpus, OneSceneStoredInManyLayoutsDecodesToTheSamePixels) {
    // The suite paints one scene in every layout: the true-colour files all
    // match rgb24.bmp, the 256-colour ones (a reduced palette) pal8.bmp.
    const std::map<std::string, std::vector<std::string>> families = {
        {"rgb24.bmp", {"rgb24pal.bmp", "rgb32.bmp", "rgb32bf.bmp", "rgb32bfdef.bmp"}},
        {"pal8.bmp", {"pal8-0.bmp", "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp", "pal8os2.bmp"}},
    };
    for (const auto& [referenceName, members] : families) {
        const TPixmapRef reference = LoadCorpusFile(kSuite / "g" / referenceName, true).Image;
        // Pins the reference to 127 x 64 first: two empty pictures differ in 0 pixels, so a failed
        // reference would otherwise match failed members.
        ASSERT_EQ(reference->size(), 64u);
        ASSERT_EQ((*reference)[0].size(), 127u);
        for (const std::string& name : members) {
            const TPixmapRef image = LoadCorpusFile(kSuite / "g" / name, true).Image;
            EXPECT_EQ(DifferingPixels(*image, *reference), 0u) << name << " vs " << referenceName;
        }
    }
}

TEST(BmpCorpus, BadFilesStopWhereTheyShould) {
    const Outcome big = LoadCorpusFile(kSuite / "b" / "reallybig.bmp", true);
    EXPECT_NE(big.Error.find("larger than the limit"), std::string::npos) << big.Error;
    EXPECT_TRUE(big.Image->empty());

    const Outcome width = LoadCorpusFile(kSuite / "b" / "badwidth.bmp", true);
    EXPECT_NE(width.Error.find("width -127 at file offset 18"), std::string::npos) << width.Error;

    // Answered no, the load ends at its first question, hence exactly one. The size is asserted
    // before the element is read.
    const Outcome bitcount = LoadCorpusFile(kSuite / "b" / "badbitcount.bmp", false);
    ASSERT_EQ(bitcount.Questions.size(), 1u);
    // find compares bytes, so this file must keep the same encoding as the importer's Swedish
    // messages.
    EXPECT_NE(bitcount.Questions[0].Message.find("färgdjup (30000)"), std::string::npos);

    const Outcome palette = LoadCorpusFile(kSuite / "b" / "badpalettesize.bmp", false);
    ASSERT_EQ(palette.Questions.size(), 1u);
    EXPECT_NE(palette.Questions[0].Message.find("Palettens längd (305402420)"), std::string::npos);
}

TEST(BmpCorpus, HandCheckedColoursOfSmallFiles) {
    // pal1wb: a two-colour table of white (index 0) and black (index 1).
    const TPixmapRef wb = LoadCorpusFile(kSuite / "g" / "pal1wb.bmp", true).Image;
    std::map<TPixel, int> colours;
    for (const TConstPixelRowRef row : *wb) {
        for (TPixel p : row) ++colours[p];
    }
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_TRUE(colours.count(0xFFFFFFFF) && colours.count(0xFF000000));

    // rgb16bfdef uses 5-5-5 masks: every channel is a multiple of 255/31.
    const TPixmapRef rgb16 = LoadCorpusFile(kSuite / "g" / "rgb16bfdef.bmp", true).Image;
    for (const TConstPixelRowRef row : *rgb16) {
        for (TPixel p : row) {
            for (std::uint8_t channel : {PixelRed(p), PixelGreen(p), PixelBlue(p)}) {
                // Scaling rounds down, so the way back must round up. Level 16 is stored as 16 *
                // 255 / 31 = 131; 131 * 31 = 4061, which plain division by 255 would turn into 15,
                // while adding 254 first gives 16. A channel of 130 also leads to 16, whose value
                // is 131, and so fails.
                const int level = (channel * 31 + 254) / 255;  // the 5-bit level it came from
                ASSERT_EQ(channel, level * 255 / 31) << std::hex << p;
            }
            ASSERT_EQ(PixelAlpha(p), 255);
        }
    }
}

}  // namespace
}  // namespace tintora
