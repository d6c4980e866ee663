// Every file of the public PNG suite, read through the importer: the valid
// ones walk to IEND with the parameters their IHDR and chunks hold (checked
// against the suite's manifest), the corrupt ones end at a known question or
// notice.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_test_support.h"

namespace tintora {
namespace {

using pngtest::Outcome;
using pngtest::PngRun;

// The manifest, the chunk value table and the PNG files are all looked up in this one folder. The
// last test lists it too, so a PNG added here also changes the totals asserted below.
const std::filesystem::path SuiteDir = std::filesystem::path(TINTORA_SUITES_DIR) / "pngsuite";

// One row per line after the header, split at tabs. A missing file records a failure and yields no
// rows instead of stopping the test. An empty last column leaves no field behind, and an empty
// line gives a row without fields, so callers use at(), which throws when a column is absent.
std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
    std::ifstream in(SuiteDir / name);
    if (!in) ADD_FAILURE() << "cannot read " << (SuiteDir / name).string();
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// When SignatureOk is false only File is filled in; the numbers stay zero and Chunks stays empty.
struct ManifestEntry {
    std::string File;
    bool SignatureOk = false;
    std::uint32_t Width = 0, Height = 0;
    int Depth = 0, ColourType = 0, Interlace = 0;
    std::vector<std::string> Chunks;  // runs such as IDATx4 written out
};

std::vector<ManifestEntry> ReadManifest() {
    std::vector<ManifestEntry> entries;
    for (const auto& row : ReadTsv("MANIFEST.tsv")) {
        ManifestEntry e;
        e.File = row.at(0);
        e.SignatureOk = row.at(3) == "ok";
        if (e.SignatureOk) {
            // Expects text such as "32x32 depth=1 ctype=0 interlace=0". Fields from the first
            // mismatch on keep their zeros.
            std::sscanf(row.at(4).c_str(), "%ux%u depth=%d ctype=%d interlace=%d", &e.Width,
                        &e.Height, &e.Depth, &e.ColourType, &e.Interlace);
            std::stringstream chunks(row.at(5));
            std::string chunk;
            while (chunks >> chunk) {
                // The search starts behind the four-letter type, so a letter of the type is never
                // taken for the repeat mark. "IDATx4" has its x at index 4, leaving "4" as the
                // count, and IDAT is pushed four times; a plain "IEND" finds no x and counts once.
                const auto x = chunk.find('x', 4);
                const int count = x == std::string::npos ? 1 : std::stoi(chunk.substr(x + 1));
                for (int i = 0; i < count; ++i) e.Chunks.push_back(chunk.substr(0, 4));
            }
        }
        entries.push_back(e);
    }
    return entries;
}

struct ChunkValue {
    std::string Chunk;
    std::string Value;
};

// Keyed by file name, with the rows of one file kept in table order, so a file with several tEXt
// chunks has several entries. Column 2 is not used.
std::map<std::string, std::vector<ChunkValue>> ReadChunkValues() {
    std::map<std::string, std::vector<ChunkValue>> values;
    for (const auto& row : ReadTsv("CHUNK_VALUES.tsv"))
        values[row.at(0)].push_back({row.at(1), row.at(3)});
    return values;
}

// "a=1 b=2" or "rgb=1,2,3" as numbers, in order.
std::vector<long long> Numbers(const std::string& text) {
    std::vector<long long> numbers;
    long long current = 0;
    bool inNumber = false;
    // Set at the first '=' and never cleared, which keeps digits in front of it out of the result:
    // "alpha[3]=0,1,2" gives 0, 1, 2 without the 3. Text without '=' gives an empty list. Signs
    // and decimal points merely end a number, so only non-negative integers come through whole.
    bool afterEquals = false;
    for (const char c : text) {
        if (c == '=') afterEquals = true;
        if (afterEquals && c >= '0' && c <= '9') {
            current = current * 10 + (c - '0');
            inNumber = true;
        } else if (inNumber) {
            numbers.push_back(current);
            current = 0;
            inNumber = false;
        }
    }
    // A number that ends the text has no following character to push it.
    if (inNumber) numbers.push_back(current);
    return numbers;
}

// Turns a backslash followed by n into one newline. Other backslashes, including one at the very
// end, are copied as they stand.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The ASSERT leaves only this helper when the parameter is missing, which avoids the null
// dereference below; the caller goes on with its next check.
void ExpectRealParam(const PngRun& run, const std::string& key, double value,
                     const std::string& file) {
    const TKeyValSIR* p = run.Param(key);
    ASSERT_NE(p, nullptr) << file << " " << key;
    EXPECT_EQ(p->Kind, vkReal) << file << " " << key;
    EXPECT_DOUBLE_EQ(p->RealVal, value) << file << " " << key;
}

// Kind is compared as well as the number, so a value stored as a real fails here. Width and Height
// are reals, while Bit Depth and Colour Type are integers.
void ExpectIntParam(const PngRun& run, const std::string& key, int value, const std::string& file) {
    const TKeyValSIR* p = run.Param(key);
    ASSERT_NE(p, nullptr) << file << " " << key;
    EXPECT_EQ(p->Kind, vkInteger) << file << " " << key;
    EXPECT_EQ(p->IntVal, value) << file << " " << key;
}

// Picks the check by chunk type. Each branch relies on the value format the table uses for that
// type, and n.at() throws if numbers are missing. A type without a branch fails the test, so a new
// kind of row in the table needs one here.
void ExpectChunkValue(const PngRun& run, const ChunkValue& v, const std::string& file) {
    const auto n = Numbers(v.Value);
    const auto& im = run.importer;
    if (v.Chunk == "gAMA") {
        ExpectRealParam(run, "Gamma", std::stod(v.Value), file);
    } else if (v.Chunk == "PLTE") {
        ExpectRealParam(run, "Palette Length", n.at(0), file);
        EXPECT_TRUE(im.PNGPaletteLoaded);
    } else if (v.Chunk == "cHRM") {
        // The order must match the order of the numbers in the table's value, since they are
        // paired by index.
        const char* const keys[] = {"White X", "White Y", "Red X",  "Red Y",
                                    "Green X", "Green Y", "Blue X", "Blue Y"};
        for (int i = 0; i < 8; ++i) ExpectRealParam(run, keys[i], n.at(i), file);
    } else if (v.Chunk == "pHYs") {
        // The third number is the unit. Zero means no physical unit, so only the ratio counts: 1
        // and 4 give 0.25, where the cast prevents an integer division to 0. Otherwise the values
        // are pixels per metre, and an inch is 0.0254 m, so 1000 becomes 25.4 per inch.
        if (n.at(2) == 0) {
            ExpectRealParam(run, "Aspect Ratio", double(n.at(0)) / n.at(1), file);
        } else {
            ExpectRealParam(run, "Horizontal Resolution", n.at(0) * 0.0254, file);
            ExpectRealParam(run, "Vertical Resolution", n.at(1) * 0.0254, file);
        }
    } else if (v.Chunk == "tIME") {
        // The manifest writes "2000-01-01 12:34:56"; the reader drops the zeros.
        int y, mo, d, h, mi, s;
        std::sscanf(v.Value.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        std::ostringstream stamp;
        // Rebuilt from integers to lose the padding: "2000-01-01 12:34:56" becomes "2000-1-1
        // 12:34:56".
        stamp << y << '-' << mo << '-' << d << ' ' << h << ':' << mi << ':' << s;
        const TKeyValSIR* p = run.Param("Last Modified");
        ASSERT_NE(p, nullptr) << file;
        EXPECT_EQ(p->StrVal, stamp.str()) << file;
    } else if (v.Chunk == "tEXt") {
        // Splits at the first '=', so the text itself may contain more of them.
        const auto equals = v.Value.find('=');
        const std::string keyword = v.Value.substr(0, equals);
        const std::string text = Unescape(v.Value.substr(equals + 1));
        const TKeyValSIR* p = run.Param(keyword);
        ASSERT_NE(p, nullptr) << file << " " << keyword;
        // At most 255 characters are expected to be kept. The cut comes after unescaping, so a
        // newline counts as one character, not two.
        EXPECT_EQ(p->StrVal, text.substr(0, 255)) << file << " " << keyword;
    } else if (v.Chunk == "bKGD") {
        EXPECT_TRUE(im.PNGBackgroundLoaded) << file;
        // Joins the two bytes of a sample, high byte first: 1 and 2 give 258.
        const auto sample = [](const TPNGSample& s) { return s.Bytes[0] * 256 + s.Bytes[1]; };
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (v.Value.rfind("gray=", 0) == 0) {
            EXPECT_EQ(sample(im.PNGBackGrey), n.at(0)) << file;
        }
        if (v.Value.rfind("rgb=", 0) == 0) {
            EXPECT_EQ(sample(im.PNGBackRGB.Red), n.at(0)) << file;
            EXPECT_EQ(sample(im.PNGBackRGB.Green), n.at(1)) << file;
            EXPECT_EQ(sample(im.PNGBackRGB.Blue), n.at(2)) << file;
        }
        if (v.Value.rfind("palette_index=", 0) == 0) {
            EXPECT_EQ(im.PNGBackIndex, n.at(0)) << file;
        }
    } else if (v.Chunk == "tRNS") {
        EXPECT_TRUE(im.PNGTransparencyLoaded) << file;
        if (v.Value.rfind("gray=", 0) == 0) {
            // The importer reports a sample as two byte parameters, high byte first: 258 is
            // expected as 1 and 2.
            ExpectIntParam(run, "Transparency Grey 1", n.at(0) >> 8, file);
            ExpectIntParam(run, "Transparency Grey 2", n.at(0) & 255, file);
        } else if (v.Value.rfind("rgb=", 0) == 0) {
            const char* const keys[] = {"Red", "Green", "Blue"};
            for (int i = 0; i < 3; ++i) {
                ExpectIntParam(run, std::string("Transparency ") + keys[i] + " 1", n.at(i) >> 8,
                               file);
                ExpectIntParam(run, std::string("Transparency ") + keys[i] + " 2", n.at(i) & 255,
                               file);
            }
        } else {  // alpha[count]=a,b,...
            // Compares only the entries the table lists; the rest of PNGTransAlpha is not looked
            // at.
            for (std::size_t i = 0; i < n.size(); ++i)
                EXPECT_EQ(im.PNGTransAlpha[i], n[i]) << file << " alpha " << i;
        }
    } else {
        ADD_FAILURE() << "unexpected chunk value " << v.Chunk << " in " << file;
    }
}

TEST(PngSuite, ValidFilesWalkToIendWithTheParametersTheirChunksHold) {
    const auto manifest = ReadManifest();
    // Also stops the test when the manifest could not be read, as the list is then empty.
    ASSERT_EQ(manifest.size(), 175u);
    auto values = ReadChunkValues();
    int checked = 0;
    for (const auto& e : manifest) {
        if (e.File[0] == 'x') continue;
        SCOPED_TRACE(e.File);
        ASSERT_TRUE(e.SignatureOk);
        PngRun run;
        // PngRun answers yes by default. Refusing makes a question at a chunk end in Aborted; one
        // at the signature still ends in Complete, which is why the question list is checked as
        // well.
        run.answer = [](const pngtest::Question&) { return false; };
        ASSERT_EQ(run.LoadFile((SuiteDir / e.File).string()), Outcome::Complete);
        EXPECT_TRUE(run.questions.empty());
        // Even a complete PNG load is expected to leave the picture empty.
        EXPECT_TRUE(run.importer.Image->empty());
        // Compares order and repeats, not just which types occur.
        EXPECT_EQ(run.ChunkTypesLogged(), e.Chunks);
        EXPECT_EQ(run.log.back().first, "-> Recognized As: Image trailer");

        ExpectRealParam(run, "Width", e.Width, e.File);
        ExpectRealParam(run, "Height", e.Height, e.File);
        ExpectIntParam(run, "Bit Depth", e.Depth, e.File);
        ExpectIntParam(run, "Colour Type", e.ColourType, e.File);
        ExpectIntParam(run, "Interlace Method", e.Interlace, e.File);
        // What the name promises: colour type, bit depth, interlacing.
        EXPECT_EQ(e.File.substr(4, 1), std::to_string(e.ColourType));
        // In "basn0g01.png" index 3 is 'n' for not interlaced, index 4 the colour type 0, and
        // indexes 6 and 7 the depth "01", which stoi reads as 1.
        EXPECT_EQ(std::stoi(e.File.substr(6, 2)), e.Depth);
        EXPECT_EQ(e.File[3] == 'i', e.Interlace == 1);

        // operator[] adds an empty list for a file without rows, so values cannot be const.
        const auto& chunkValues = values[e.File];
        bool hasGamma = false;
        int texts = 0;
        for (const auto& v : chunkValues) {
            ExpectChunkValue(run, v, e.File);
            hasGamma |= v.Chunk == "gAMA";
            texts += v.Chunk == "tEXt";
        }
        // Without a gAMA chunk no Gamma parameter may appear, not even a default one.
        if (!hasGamma) {
            EXPECT_EQ(run.Param("Gamma"), nullptr);
        }
        EXPECT_EQ(run.importer.PNGTextCount, texts);
        ++checked;
    }
    // The 175 files less the 14 corrupt ones listed in the next test.
    EXPECT_EQ(checked, 161);
}

// These texts are compared whole with what the importer asks, so a change of wording there must be
// repeated here.
const char* const SignatureQuestion =
    "Filen identifierar sig inte som en PNG-bild. Vill du ändå försöka läsa den?";
const char* const ColourTypeQuestion =
    "Filen uppger att den använder en okänd färgtyp. Vill du ändå försöka läsa den?";
const char* const BitDepthQuestion =
    "Filens bitdjup är inte kompatibelt med filens färgtyp. Vill du ändå försöka läsa den?";
const char* const SizeQuestionIhdr =
    "Filens IHDR-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";

// Each corrupt file: the questions asked when every one is answered yes, and
// how the read ends then. Answered no, the read ends at the first question
// (normally at the signature question, by EAbort at a chunk question).
TEST(PngSuite, CorruptFilesEndAtADefinedQuestionOrNotice) {
    const struct {
        const char* file;
        std::vector<std::string> questions;
        Outcome withYes;
    } cases[] = {
        {"xs1n0g01.png", {SignatureQuestion}, Outcome::Complete},
        {"xs2n0g01.png", {SignatureQuestion}, Outcome::Complete},
        {"xs4n0g01.png", {SignatureQuestion}, Outcome::Complete},
        {"xs7n0g01.png", {SignatureQuestion}, Outcome::Complete},
        {"xcrn0g04.png", {SignatureQuestion}, Outcome::Complete},
        // The IHDR length byte reads 0x0A: after a yes the fixed 13-byte read
        // finds the next chunk where it starts.
        {"xlfn0g04.png", {SignatureQuestion, SizeQuestionIhdr}, Outcome::Complete},
        {"xc1n0g08.png", {ColourTypeQuestion, BitDepthQuestion}, Outcome::Complete},
        {"xc9n2c08.png", {ColourTypeQuestion, BitDepthQuestion}, Outcome::Complete},
        {"xd0n2c08.png", {BitDepthQuestion}, Outcome::Complete},
        {"xd3n2c08.png", {BitDepthQuestion}, Outcome::Complete},
        {"xd9n2c08.png", {BitDepthQuestion}, Outcome::Complete},
        // The CRC is never checked and the chunk order never tested.
        {"xhdn0g08.png", {}, Outcome::Complete},
        {"xcsn0g01.png", {}, Outcome::Complete},
        {"xdtn0g01.png", {}, Outcome::Complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (SuiteDir / c.file).string();
        PngRun run;
        EXPECT_EQ(run.LoadFile(path), c.withYes);
        EXPECT_EQ(run.QuestionTexts(), c.questions);
        // The signature question comes from LoadPNG itself, the others from the chunk reader. This
        // difference decides how a refusal ends.
        for (const auto& q : run.questions)
            EXPECT_EQ(q.CodePos, q.Message == SignatureQuestion ? "LoadPNG" : pngtest::ChunkPos);

        PngRun refusing;
        refusing.answer = [](const pngtest::Question&) { return false; };
        // Only the first question matters, because a no ends the read there. "xlfn0g04.png" has
        // two questions but stops at the signature and completes; "xd0n2c08.png" starts with a
        // chunk question and aborts.
        const bool atSignature = !c.questions.empty() && c.questions[0] == SignatureQuestion;
        const Outcome withNo = c.questions.empty() ? Outcome::Complete
                               : atSignature       ? Outcome::Complete
                                                   : Outcome::Aborted;
        EXPECT_EQ(refusing.LoadFile(path), withNo);
        EXPECT_EQ(refusing.questions.size(), c.questions.empty() ? 0u : 1u);
        // A refusal at the signature comes before any chunk is read, so no parameters exist.
        if (atSignature) {
            EXPECT_TRUE(refusing.importer.ParamData.empty());
        }
    }
}

// Every file, whatever its kind, also through the window's importer, which
// has no error handler: a question ends the load silently, nothing else
// escapes.
TEST(PngSuite, WithoutAnErrorHandlerEveryFileCompletesOrAbortsSilently) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SuiteDir)) {
        if (entry.path().extension() != ".png") continue;
        // A new importer per file, with OnError left unset.
        TSelvaneImageImporter importer;
        const bool corrupt = entry.path().filename().string()[0] == 'x';
        bool aborted = false;
        try {
            // No file type is passed, unlike in PngRun, which names iftPNG. Only EAbort is caught,
            // so any other exception fails the test.
            importer.LoadImage(entry.path().string());
        } catch (const EAbort&) {
            aborted = true;
        }
        // Corrupt files may end either way, since some of them raise no question at all.
        if (!corrupt) {
            EXPECT_FALSE(aborted) << entry.path();
        }
        EXPECT_TRUE(importer.Image->empty());
        ++files;
    }
    EXPECT_EQ(files, 175);
}

}  // namespace
}  // namespace tintora
