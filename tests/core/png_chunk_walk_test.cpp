// The PNG signature check and the chunk walk: the log block of each chunk,
// recognition of chunk types, and how a walk ends on every kind of input.
#include "importer/png_chunk_walk.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_test_support.h"

namespace tintora {
namespace {

using pngtest::Be32;
using pngtest::Bytes;
using pngtest::ChunkPos;
using pngtest::Outcome;
using pngtest::PngBuilder;
using pngtest::PngRun;

// Compared with the importer's message in full, so a change of wording there has to be repeated
// here. The same holds for the other Swedish texts in these tests.
const char* const SignatureQuestion =
    "Filen identifierar sig inte som en PNG-bild. Vill du ändå försöka läsa den?";
const char* const LettersQuestion =
    "Ett block har ett namn som inte kan tolkas som fyra latinska ASCII-tecken. Vill du ändå "
    "försöka läsa filen?";

// The notice names the size of the whole file, so callers pass the length of the input they built,
// not the offset of the chunk in which the walk stopped.
std::string EndOfFileNotice(std::size_t fileSize) {
    return "Filen tar slut vid byte " + std::to_string(fileSize) +
           " innan något IEND-block har påträffats.";
}

// Kind 0 is shared by every type outside the table, and "Unrecognized" is the name that goes with
// it. The wrong-case rows differ from a known type in letter case alone, so a lookup that folds
// case would fail on them.
TEST(PngChunkKinds, EveryTypeOfTheTableAndNothingElse) {
    const struct {
        const char* type;
        int kind;
        const char* name;
    } cases[] = {
        {"IHDR", 1, "Image header"},
        {"PLTE", 2, "Palette"},
        {"IDAT", 3, "Image data"},
        {"IEND", 4, "Image trailer"},
        {"tRNS", 5, "Transparency"},
        {"cHRM", 6, "Primary chromaticities and white point"},
        {"gAMA", 7, "Image gamma"},
        {"iCCP", 8, "Embedded ICC profile"},
        {"sBIT", 9, "Significant bits"},
        {"sRGB", 10, "Standard RGB colour space"},
        {"tEXt", 11, "Textual data"},
        {"zTXt", 12, "Compressed textual data"},
        {"iTXt", 13, "International textual data"},
        {"bKGD", 14, "Background colour"},
        {"hIST", 15, "Image histogram"},
        {"pHYs", 16, "Physical pixel dimensions"},
        {"sPLT", 17, "Suggested palette"},
        {"tIME", 18, "Image last-modification time"},
        // Matching is exact and case-sensitive.
        {"Ihdr", 0, "Unrecognized"},
        {"IHDr", 0, "Unrecognized"},
        {"iend", 0, "Unrecognized"},
        {"eXIf", 0, "Unrecognized"},
        {"\0\0\0\0", 0, "Unrecognized"},
    };
    for (const auto& c : cases) {
        const TChunkType type = ChunkTypeFromBytes(c.type);
        // The type is streamed as a C string, so a failure in the all-zero row prints an empty
        // label.
        EXPECT_EQ(ChunkKindOf(type), c.kind) << c.type;
        EXPECT_EQ(ChunkKindName(type), c.name) << c.type;
    }
    // The four letters are given in file order. The reversed call below must fail, which catches a
    // comparison that has the bytes of the type the wrong way round.
    EXPECT_TRUE(ChunkTypeIs(ChunkTypeFromBytes("IHDR"), 'I', 'H', 'D', 'R'));
    EXPECT_FALSE(ChunkTypeIs(ChunkTypeFromBytes("IHDR"), 'R', 'D', 'H', 'I'));
}

// An upper-case letter means true for all three properties: byte 0 gives critical, byte 1 public,
// byte 3 unsafe to copy. For gAMA, the small g makes it not critical, while the A in byte 1 and
// the A in byte 3 make it public and unsafe to copy.
TEST(PngChunkKinds, PropertyBitsAreTheCaseOfBytesZeroOneAndThree) {
    const struct {
        const char* type;
        bool critical, isPublic, unsafeToCopy;
    } cases[] = {
        {"IHDR", true, true, true},    {"tEXt", false, true, false}, {"gAMA", false, true, true},
        {"abcd", false, false, false}, {"ABcD", true, true, true},  // byte 2 is not examined
        {"ABCd", true, true, false},
    };
    for (const auto& c : cases) {
        const TChunkType type = ChunkTypeFromBytes(c.type);
        EXPECT_EQ(IsCriticalChunk(type), c.critical) << c.type;
        EXPECT_EQ(IsPublicChunk(type), c.isPublic) << c.type;
        EXPECT_EQ(IsUnsafeToCopyChunk(type), c.unsafeToCopy) << c.type;
    }
}

TEST(PngWalk, MinimalFileLogsOneBlockPerChunkAndStopsAtIend) {
    PngRun run;
    // Bytes after IEND must never be read: garbage there asks nothing.
    const auto file = PngBuilder().Ihdr(1, 1, 8, 0).Chunk("IDAT", "xyz").End().Raw("\x01junk");
    // The IDAT data "xyz" is not a valid compressed stream, yet the load completes and the image
    // stays empty: the walk reports the chunk without decoding pixels.
    ASSERT_EQ(run.Load(file.Str()), Outcome::Complete);
    EXPECT_TRUE(run.questions.empty());
    EXPECT_TRUE(run.importer.Image->empty());

    // Each chunk's block opens with an empty line and its heading. The numbers in the type line
    // are decimal byte values, so 73 72 68 82 stands for I, H, D, R. Only IHDR adds lines about
    // its content after the recognised name; IDAT and IEND end with that name.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"PNG signature read.", false},
        {"", false},
        {"NEW CHUNK FOUND", false},
        {"Chunk Size: 13", false},
        {"Chunk Type (Hex): 73 72 68 82", false},
        {"    Chunk Type (Str): IHDR", false},
        {"    Chunk Critical: True", false},
        {"    Chunk Public: True", false},
        {"    Chunk UtC: True", false},
        {"-> Recognized As: Image header", false},
        {"PNG Width: 1", false},
        {"PNG Height: 1", false},
        {"PNG Bit Depth: 8", false},
        {"PNG Colour Type: 0", false},
        {" -> BD-CT Compatibility: True", false},
        {"PNG Compression Method: 0", false},
        {"PNG Filter Method: 0", false},
        {"PNG Interlace Method: 0", false},
        {"", false},
        {"NEW CHUNK FOUND", false},
        {"Chunk Size: 3", false},
        {"Chunk Type (Hex): 73 68 65 84", false},
        {"    Chunk Type (Str): IDAT", false},
        {"    Chunk Critical: True", false},
        {"    Chunk Public: True", false},
        {"    Chunk UtC: True", false},
        {"-> Recognized As: Image data", false},
        {"", false},
        {"NEW CHUNK FOUND", false},
        {"Chunk Size: 0", false},
        {"Chunk Type (Hex): 73 69 78 68", false},
        {"    Chunk Type (Str): IEND", false},
        {"    Chunk Critical: True", false},
        {"    Chunk Public: True", false},
        {"    Chunk UtC: True", false},
        {"-> Recognized As: Image trailer", false},
    };
    // The whole log is compared, so an extra, missing or reordered line fails the test. A line
    // that the importer gains or loses must be changed in the list as well.
    EXPECT_EQ(run.log, expected);
}

TEST(PngWalk, AncillaryChunkPropertiesInTheBlock) {
    PngRun run;
    // The data is a one-letter keyword and its zero separator with no text after it. It goes
    // through Bytes because a plain literal would lose the zero when turned into a string. The
    // small t in bytes 0 and 3 gives the two False lines, the capital E in byte 1 the True one.
    ASSERT_EQ(run.Load(PngBuilder().Chunk("tEXt", Bytes({'k', 0})).End().Str()), Outcome::Complete);
    EXPECT_TRUE(run.Logged("    Chunk Critical: False"));
    EXPECT_TRUE(run.Logged("    Chunk Public: True"));
    EXPECT_TRUE(run.Logged("    Chunk UtC: False"));
}

// A no to this question gives Complete, whereas a no to a question asked about a chunk gives
// Aborted. Code that tells the two outcomes apart relies on this difference.
TEST(PngSignature, AnyOtherBytesAskAndANoEndsTheReadNormally) {
    const std::string good = PngBuilder().Ihdr(1, 1, 8, 0).End().Str();
    std::string flipped = good;
    // Byte 1 is the P of the signature, so a single wrong byte in an otherwise valid file is
    // enough to raise the question.
    flipped[1] = 'Q';
    const std::string inputs[] = {flipped, "", "\x89PN", "GIF89a\0\0\0\0\0\0\0\0\0\0\0"};
    for (const auto& bytes : inputs) {
        PngRun run;
        run.answer = [](const pngtest::Question&) { return false; };
        // Stands for a parameter kept from an earlier load. The check for empty ParamData below
        // shows that a load drops it even when the read is refused at the signature.
        run.importer.AddParamInteger("left over", 1);
        EXPECT_EQ(run.Load(bytes), Outcome::Complete) << bytes.size();
        // A fatal assertion, because the lines below index the first question and would read
        // outside the vector if none had been asked.
        ASSERT_EQ(run.questions.size(), 1u);
        EXPECT_EQ(run.questions[0].Message, SignatureQuestion);
        // The signature question carries its own position name; questions from the chunk walk
        // carry ChunkPos instead.
        EXPECT_EQ(run.questions[0].CodePos, "LoadPNG");
        EXPECT_TRUE(run.questions[0].CanProceed);
        // The log line says only that the signature bytes were read. It appears for bytes that do
        // not match too, and nothing follows it after a no.
        EXPECT_EQ(run.LogTexts(), std::vector<std::string>{"PNG signature read."});
        EXPECT_TRUE(run.importer.ParamData.empty());
        EXPECT_TRUE(run.importer.Image->empty());
    }
}

TEST(PngSignature, AYesReadsOnFromByteEight) {
    PngRun run;
    std::string bytes = PngBuilder().Ihdr(3, 2, 8, 0).End().Str();
    // Damages the last of the eight signature bytes. No answer is set here, so the test depends on
    // PngRun answering yes by default, as do the other tests that expect a walk to go on after a
    // question.
    bytes[7] = ' ';
    EXPECT_EQ(run.Load(bytes), Outcome::Complete);
    EXPECT_EQ(run.QuestionTexts(), std::vector<std::string>{SignatureQuestion});
    EXPECT_EQ(run.ChunkTypesLogged(), (std::vector<std::string>{"IHDR", "IEND"}));
}

TEST(PngSignature, WithoutAnErrorHandlerAnyQuestionAborts) {
    PngRun run;
    // With no handler there is nobody to say yes or no, and the load ends as Aborted, not as the
    // Complete that a no to the same question gives.
    run.importer.OnError = nullptr;
    EXPECT_EQ(run.Load("not a png at all"), Outcome::Aborted);
    EXPECT_EQ(run.LogTexts(), std::vector<std::string>{"PNG signature read."});
}

// A file that ends before IEND stops the walk with a notice (it cannot be
// read past), whether the end falls between chunks, inside a chunk header or
// inside a chunk's data. Nothing before it is lost.
TEST(PngEndOfFile, StopsTheWalkWithANoticeWhereverTheFileEnds) {
    // The file has no IEND and is 51 bytes long: 8 for the signature, 25 for IHDR (8 header, 13
    // data, 4 CRC) and 18 for IDAT (8, 6 and 4).
    const std::string whole = PngBuilder().Ihdr(5, 4, 8, 0).Chunk("IDAT", "abcdef").Str();
    const struct {
        const char* what;
        std::string bytes;
        // Number of chunk headings expected in the log. A header cut after its length and two type
        // bytes adds none, so the heading is written only once all eight header bytes are there.
        // Cutting 6 bytes off the end removes the CRC and two data bytes of IDAT, whose heading is
        // already logged, so the count stays 2.
        std::size_t chunkBlocks;
    } cases[] = {
        {"signature only", pngtest::PngSignatureBytes, 0},
        {"between chunks", whole, 2},
        {"inside a chunk header", whole + Be32(0) + "IE", 2},
        {"inside chunk data", whole.substr(0, whole.size() - 6), 2},
        {"inside IHDR", whole.substr(0, 8 + 8 + 5), 1},
    };
    for (const auto& c : cases) {
        for (const bool withHandler : {true, false}) {
            PngRun run;
            if (!withHandler) run.importer.OnError = nullptr;
            EXPECT_EQ(run.Load(c.bytes), Outcome::Aborted) << c.what;
            EXPECT_EQ(static_cast<std::size_t>(run.CountLogged("NEW CHUNK FOUND")), c.chunkBlocks)
                << c.what;
            // Questions are recorded through the handler, so without one only the outcome and the
            // log can be checked.
            if (!withHandler) continue;
            ASSERT_FALSE(run.questions.empty()) << c.what;
            // The last question is taken, not the first, since a chunk cut short may raise
            // questions of its own before the end of the file is reported.
            const auto& last = run.questions.back();
            EXPECT_EQ(last.Message, EndOfFileNotice(c.bytes.size())) << c.what;
            EXPECT_EQ(last.CodePos, ChunkPos);
            // The notice offers no way to go on, unlike the questions that can be answered with
            // yes.
            EXPECT_FALSE(last.CanProceed);
            // IHDR is the first chunk in each of these cases. Even the file cut inside it keeps 5
            // data bytes, enough for the four of the width, so Width must have been stored.
            if (c.chunkBlocks > 0) {
                ASSERT_NE(run.Param("Width"), nullptr) << c.what;
            }
        }
    }
}

TEST(PngEndOfFile, ShortFilesAskTheSignatureQuestionThenStopAtTheEnd) {
    // Lengths 0, 4 and 7, all below the eight bytes of a signature. After the yes there is no
    // chunk header to read, so the notice follows with exactly that length in it.
    for (const std::string& bytes : {std::string(), std::string("\x89PNG"), std::string(7, 'x')}) {
        PngRun run;
        EXPECT_EQ(run.Load(bytes), Outcome::Aborted);
        EXPECT_EQ(run.QuestionTexts(),
                  (std::vector<std::string>{SignatureQuestion, EndOfFileNotice(bytes.size())}));
        EXPECT_EQ(run.CountLogged("NEW CHUNK FOUND"), 0);
        EXPECT_TRUE(run.importer.ParamData.empty());
    }
}

TEST(PngWalk, NonLetterTypeAsksAndAYesSkipsItAsUnrecognised) {
    PngRun run;
    // The digit in "ab1d" is what raises the question. The gAMA chunk behind it shows where the
    // skip ended: had the CRC been left unread, the next header would start four bytes too early.
    const auto file = PngBuilder().Chunk("ab1d", "12345").Chunk("gAMA", Be32(45455)).End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Complete);
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(run.questions[0].Message, LettersQuestion);
    EXPECT_EQ(run.questions[0].CodePos, ChunkPos);
    EXPECT_TRUE(run.questions[0].CanProceed);
    EXPECT_TRUE(run.Logged("    Chunk Type (Str): ab1d"));
    EXPECT_TRUE(run.Logged("-> Recognized As: Unrecognized"));
    EXPECT_TRUE(run.Logged("Ett okänt block har påträffats: ab1d"));
    EXPECT_FALSE(run.EmOf("Ett okänt block har påträffats: ab1d"));
    // The data and the CRC were skipped: the next chunk is read whole.
    ASSERT_NE(run.Param("Gamma"), nullptr);
    // The parameter holds the integer as stored in the file, not the gamma it represents after
    // division by 100000.
    EXPECT_EQ(run.Param("Gamma")->RealVal, 45455);
}

TEST(PngWalk, UnprintableTypeShowsNaLSAndANoAborts) {
    PngRun run;
    run.answer = [](const pngtest::Question&) { return false; };
    // Byte 200 lies outside ASCII. The log must show it as 200, so the bytes have to be treated as
    // unsigned; as a signed char it would print as -56.
    const auto file = PngBuilder().Ihdr(2, 2, 8, 0).Chunk(Bytes({'a', 200, 'c', 'd'}), "").End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Aborted);
    EXPECT_TRUE(run.Logged("Chunk Type (Hex): 97 200 99 100"));
    // The question comes after the line with the byte values and before the line with the name, so
    // a no leaves the block half written.
    EXPECT_EQ(run.QuestionTexts(), std::vector<std::string>{LettersQuestion});
    // Refused before the rest of the block; the IHDR parameters stay.
    EXPECT_FALSE(run.Logged("    Chunk Type (Str): NaLS"));
    EXPECT_NE(run.Param("Colour Type Name"), nullptr);

    // The same run loads the file again, now with yes. The name line was proved absent above, so
    // finding it below shows that the second load wrote it. One unprintable byte replaces the
    // whole name with NaLS, although the other three are letters.
    run.answer = [](const pngtest::Question&) { return true; };
    EXPECT_EQ(run.Load(file.Str()), Outcome::Complete);
    EXPECT_TRUE(run.Logged("    Chunk Type (Str): NaLS"));
    EXPECT_TRUE(run.Logged("Ett okänt block har påträffats: NaLS"));
}

TEST(PngWalk, UnknownAncillaryAndPrivateChunksAreSkipped) {
    PngRun run;
    // One unknown chunk has 40 data bytes and the other none, and the gAMA chunk after them is
    // found only if both skips land exactly on the next header.
    const auto file = PngBuilder()
                          .Ihdr(2, 2, 8, 0)
                          .Chunk("eXIf", std::string(40, 'e'))
                          .Chunk("prVt", "")
                          .Chunk("gAMA", Be32(100000))
                          .End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Complete);
    // An unknown type made of four letters is skipped with a log line alone; it is the non-letter
    // types that raise a question.
    EXPECT_TRUE(run.questions.empty());
    EXPECT_EQ(run.ChunkTypesLogged(),
              (std::vector<std::string>{"IHDR", "eXIf", "prVt", "gAMA", "IEND"}));
    EXPECT_TRUE(run.Logged("Ett okänt block har påträffats: prVt"));
}

// Lengths the standard forbids. A chunk whose data is skipped by its length
// ends the walk with a notice: its end lies beyond the last 32-bit signed
// position, or beyond the end of the file. No seek back, no second pass.
TEST(PngHostileLengths, LengthsAboveTwoToThe31EndTheSkipWithANotice) {
    for (const char* type : {"IDAT", "zzzz", "tEXt", "PLTE"}) {
        // The smallest length with the top bit set and the largest that 32 bits can hold. Read as
        // signed numbers they would be negative, which is how a skip could turn into a seek
        // backwards.
        for (const std::uint32_t length : {0x80000000u, 0xFFFFFFFFu}) {
            PngRun run;
            // The declared length is independent of the four bytes really written. The file is 8 +
            // 16 + 12 = 36 bytes long, which is the 36 in the second notice accepted below.
            const auto file = PngBuilder().ChunkDeclaring(length, type, "data").End();
            EXPECT_EQ(run.Load(file.Str()), Outcome::Aborted) << type;
            EXPECT_TRUE(run.Logged("Chunk Size: " + std::to_string(length))) << type;
            ASSERT_FALSE(run.questions.empty()) << type;
            // A short read leaves the position at the end of the file, so the
            // skip may still fit and then meets the end there.
            const std::string& notice = run.questions.back().Message;
            EXPECT_TRUE(notice.starts_with("Blocket slutar vid byte ") ||
                        notice.starts_with("Filen tar slut vid byte 36 "))
                << type << ": " << notice;
            EXPECT_FALSE(run.questions.back().CanProceed);
            // A single heading shows that the walk neither returned to this chunk nor went on to
            // the IEND behind it.
            EXPECT_EQ(run.CountLogged("NEW CHUNK FOUND"), 1) << type;
        }
    }
}

// A fixed-layout chunk never moves by its declared length: the size
// question comes, and after a yes the layout's bytes are read as for any
// other wrong size.
TEST(PngHostileLengths, LengthsAboveTwoToThe31AskAFixedLayoutsSizeQuestion) {
    const std::pair<const char*, const char*> cases[] = {
        {"IHDR", "Filens IHDR-block uppger en okänd storlek. Vill du ändå försöka läsa filen?"},
        {"gAMA", "Filens gAMA-block uppger en okänd storlek. Vill du ändå försöka läsa filen?"},
        {"tRNS",  // for colour type 0, the state of a fresh importer
         "Filens tRNS-data är till storleken inte kompatibel med bitdjupet. Vill du ändå "
         "försöka läsa filen?"},
    };
    for (const auto& [type, question] : cases) {
        PngRun run;
        const auto file = PngBuilder().ChunkDeclaring(0xFFFFFFFFu, type, "data").End();
        // The outcome is left unchecked, because after the yes it depends on what each layout
        // makes of the bytes that follow. Only the first question is fixed by this test.
        run.Load(file.Str());
        ASSERT_FALSE(run.questions.empty()) << type;
        EXPECT_EQ(run.questions[0].Message, question);
        EXPECT_TRUE(run.questions[0].CanProceed);
    }
}

TEST(PngHostileLengths, IendEndsTheWalkWhateverItsLength) {
    PngRun run;
    // The length is logged as an unsigned number but is neither questioned nor used for a skip, so
    // no data or CRC has to exist behind it.
    const auto file = PngBuilder().ChunkDeclaring(0xFFFFFFFFu, "IEND", "");
    EXPECT_EQ(run.Load(file.Str()), Outcome::Complete);
    EXPECT_TRUE(run.Logged("Chunk Size: 4294967295"));
    EXPECT_TRUE(run.questions.empty());
}

TEST(PngHostileLengths, SkipTargetBeyondTheLastPositionEndsTheWalk) {
    // 0x7FFFFFFF is allowed by the standard, but from byte 16 its data and CRC
    // end past byte 2^31 - 1.
    PngRun run;
    const auto file = PngBuilder().ChunkDeclaring(0x7FFFFFFF, "IDAT", "").End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Aborted);
    ASSERT_EQ(run.questions.size(), 1u);
    // The chunk's data starts at byte 16, so its end is 16 + 2147483647 + 4 = 2147483667. That sum
    // does not fit in a signed 32-bit integer and has to be computed in a wider type for the
    // message to be right.
    EXPECT_EQ(run.questions[0].Message,
              "Blocket slutar vid byte 2147483667, bortom byte 2147483647 som en filposition "
              "kan nå. Filen kan inte läsas vidare.");
    EXPECT_FALSE(run.questions[0].CanProceed);
    EXPECT_EQ(run.questions[0].CodePos, ChunkPos);
}

TEST(PngHostileLengths, SkipWithinRangeButPastTheEndMeetsTheEndOfFile) {
    PngRun run;
    // The skip target is 16 + 2147418112 + 4 = 2147418132, below the limit of 2147483647. The
    // position itself is therefore allowed, and the walk ends with the end-of-file notice for this
    // 35-byte file instead.
    const auto file = PngBuilder().ChunkDeclaring(0x7FFF0000, "zTXt", "abc").End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Aborted);
    EXPECT_EQ(run.QuestionTexts(), std::vector<std::string>{EndOfFileNotice(file.Str().size())});
    EXPECT_EQ(run.CountLogged("NEW CHUNK FOUND"), 1);
}

TEST(PngHostileLengths, EveryChunkMovesTheWalkForward) {
    // Zero bytes make chunks of length 0 with an unreadable type: each is
    // asked about, skipped by its CRC, and the walk ends at the file's end.
    PngRun run;
    // Twelve bytes make one empty chunk: length, type and CRC. The 600 zero bytes thus give 50
    // chunks; if the CRC were not skipped, steps of 8 bytes would give 75 headings.
    const std::string bytes = pngtest::PngSignatureBytes + std::string(12 * 50, '\0');
    EXPECT_EQ(run.Load(bytes), Outcome::Aborted);
    EXPECT_EQ(run.CountLogged("NEW CHUNK FOUND"), 50);
    EXPECT_EQ(run.questions.back().Message, EndOfFileNotice(bytes.size()));
}

TEST(PngWalk, ARefusedChunkQuestionAbortsAndKeepsWhatWasFound) {
    PngRun run;
    // Says yes to everything except a question that mentions the colour type, which the value 9 in
    // the IHDR below raises.
    run.answer = [](const pngtest::Question& q) {
        return q.Message.find("färgtyp") == std::string::npos;
    };
    const auto file = PngBuilder().Chunk("gAMA", Be32(1)).Ihdr(1, 1, 8, 9).End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Aborted);
    // Keys appear in the order the file supplied them, so Gamma precedes the IHDR values. The
    // refusal comes after the colour type and its name are stored and before the compression
    // method is handled.
    EXPECT_EQ(run.ParamKeys(), (std::vector<std::string>{"Gamma", "Width", "Height", "Bit Depth",
                                                         "Colour Type", "Colour Type Name"}));
    EXPECT_FALSE(run.Logged("PNG Compression Method: 0"));
}

TEST(PngWalk, ChunkOrderIsNotTested) {
    PngRun run;
    const auto file = PngBuilder()
                          .Chunk("IDAT", "zz")
                          .Chunk("gAMA", Be32(50000))
                          .Ihdr(4, 4, 8, 0)
                          .Chunk("IHDR", Be32(9) + Be32(9) + Bytes({16, 0, 0, 0, 0}))
                          .End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Complete);
    EXPECT_TRUE(run.questions.empty());
    // The index picks among parameters of the same name, counted from zero. A second IHDR adds a
    // new set of parameters and leaves the first in place, while PNGHeader holds the values of the
    // later one, hence bit depth 16.
    ASSERT_NE(run.Param("Width", 1), nullptr);
    EXPECT_EQ(run.Param("Width", 0)->RealVal, 4);
    EXPECT_EQ(run.Param("Width", 1)->RealVal, 9);
    EXPECT_EQ(run.importer.PNGHeader.BitDepth, 16);
}

TEST(PngWalk, AFileThatCannotBeOpenedIsAnInputOutputError) {
    TSelvaneImageImporter importer;
    // The earlier parameter must be gone although the open fails, so clearing does not depend on a
    // file being readable. A failed open reaches the caller as an exception.
    importer.AddParamInteger("previous", 1);
    EXPECT_THROW(importer.LoadImage("/nonexistent/dir/none.png"), EInOutError);
    EXPECT_TRUE(importer.ParamData.empty());
}

}  // namespace
}  // namespace tintora
