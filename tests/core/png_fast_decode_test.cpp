// Our own PNG decoding against libspng's: the same map for every file of
// the public suite, or both refuse; and the SIMD unfilter against the
// plain one on rows of every filter type and pixel size.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"
#include "formats/png/png_fast_decode.h"
#include "formats/png/png_pixels.h"
#include "formats/png/png_unfilter.h"
#include "png_pixel_builder.h"
#include "png_test_support.h"

namespace tintora {
namespace {

TEST(PngUnfilter, EveryFilterAndPixelSizeMatchesThePlainCode) {
    std::mt19937 random(7);
    for (const int bpp : {1, 2, 3, 4, 6, 8}) {
        for (int filter = 0; filter <= 4; ++filter) {
            // Lengths around the 16-byte steps and pixel edges.
            for (const std::size_t pixels : {1, 2, 5, 6, 7, 16, 33, 1000}) {
                const std::size_t length = pixels * bpp;
                std::vector<std::uint8_t> prior(length + UnfilterSlack);
                std::vector<std::uint8_t> row(length + UnfilterSlack);
                for (auto& b : prior) b = static_cast<std::uint8_t>(random());
                for (auto& b : row) b = static_cast<std::uint8_t>(random());
                std::vector<std::uint8_t> plain = row;
                ASSERT_TRUE(UnfilterRow(static_cast<std::uint8_t>(filter), row.data(), prior.data(),
                                        length, bpp));
                ASSERT_TRUE(UnfilterRowScalar(static_cast<std::uint8_t>(filter), plain.data(),
                                              prior.data(), length, bpp));
                // The slack past the row is left as it was, too.
                ASSERT_EQ(row, plain)
                    << "filter " << filter << " bpp " << bpp << " pixels " << pixels;
            }
        }
    }
    std::uint8_t row[4 + UnfilterSlack] = {};
    const std::uint8_t prior[4 + UnfilterSlack] = {};
    EXPECT_FALSE(UnfilterRow(5, row, prior, 4, 4));
    EXPECT_FALSE(UnfilterTwoPaethRows(row, prior, row, 4, 2));  // 2-byte pixels: one at a time
    EXPECT_FALSE(UnfilterRowScalar(255, row, prior, 4, 4));
}

// Takes every picture, and keeps the rows handed over.
class TRowRecorder final : public TPixelRowSink {
public:
    bool Takes(std::uint32_t, std::uint32_t) override { return true; }
    void TakeRow(const TPixel* pixels, std::size_t count) override {
        rows_.emplace_back(pixels, pixels + count);
    }
    // The rows handed over as a map.
    TPixmap Rows() const {
        TPixmap map;
        if (!rows_.empty()) map.Resize(rows_.size(), rows_[0].size());
        for (std::size_t y = 0; y < rows_.size(); ++y) {
            std::copy(rows_[y].begin(), rows_[y].end(), map[y].data());
        }
        return map;
    }

private:
    std::vector<TPixelRow> rows_;
};

// Two Paeth rows at once, the lower against the upper: as one after the
// other, slack included, where the build does them together.
TEST(PngUnfilter, TwoPaethRowsAtOnceMatchOneAfterTheOther) {
    std::mt19937 random(11);
    for (const int bpp : {3, 4}) {
        for (const std::size_t pixels : {1, 2, 5, 6, 7, 16, 33, 1000}) {
            const std::size_t length = pixels * bpp;
            std::vector<std::uint8_t> prior(length + UnfilterSlack);
            std::vector<std::uint8_t> upper(length + UnfilterSlack);
            std::vector<std::uint8_t> lower(length + UnfilterSlack);
            for (auto* bytes : {&prior, &upper, &lower}) {
                for (auto& b : *bytes) b = static_cast<std::uint8_t>(random());
            }
            std::vector<std::uint8_t> plainUpper = upper;
            std::vector<std::uint8_t> plainLower = lower;
            if (!UnfilterTwoPaethRows(upper.data(), prior.data(), lower.data(), length, bpp)) {
                GTEST_SKIP() << "no SIMD in this build";
            }
            ASSERT_TRUE(UnfilterRowScalar(4, plainUpper.data(), prior.data(), length, bpp));
            ASSERT_TRUE(UnfilterRowScalar(4, plainLower.data(), plainUpper.data(), length, bpp));
            ASSERT_EQ(upper, plainUpper) << "bpp " << bpp << " pixels " << pixels;
            ASSERT_EQ(lower, plainLower) << "bpp " << bpp << " pixels " << pixels;
        }
    }
}

// "" when decode ran through, or the kind of refusal.
template <class Decode>
std::string Outcome(const Decode& decode) {
    try {
        decode();
        return "";
    } catch (const EPngDecodeError&) {
        return "decode error";
    } catch (const Exception& e) {
        return e.what();
    }
}

// "" and the map, or the kind of refusal. With a sink, the map is made of
// the rows handed to it.
std::string Decode(const std::string& path, TPngRoute route, TPixmapRef* map, unsigned threads = 1,
                   TPixelRowSink* rows = nullptr) {
    return Outcome([&] {
        TByteFile file(path);
        *map = DecodePngFile(file, route, threads, rows);
    });
}

// The same with the sinks of handOver offered the picture.
std::string DecodeHandingOver(const std::string& path, TPngHandOver& handOver, TPixmapRef* map,
                              unsigned threads) {
    return Outcome([&] {
        TByteFile file(path);
        *map = DecodePngFile(file, TPngRoute::Fastest, threads, handOver);
    });
}

class PngRoutes : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        saved_ = PngBands;
        // Bands of a few rows, so that two threads pass many through the ring.
        if (GetParam() > 1) PngBands = {100, 0};
    }
    void TearDown() override { PngBands = saved_; }
    TPngBands saved_;
};

INSTANTIATE_TEST_SUITE_P(Threads, PngRoutes, ::testing::Values(1u, 2u));

TEST_P(PngRoutes, EverySuiteFileGivesLibspngsMapOrBothRefuse) {
    const std::filesystem::path suite = std::filesystem::path(TINTORA_SUITES_DIR) / "pngsuite";
    int compared = 0;
    int decodedOurselves = 0;
    int countedByIndex = 0;
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TPixmapRef fast, reference;
        const std::string fastOutcome =
            Decode(entry.path().string(), TPngRoute::Fastest, &fast, GetParam());
        const std::string referenceOutcome =
            Decode(entry.path().string(), TPngRoute::Reference, &reference);
        ASSERT_EQ(fastOutcome, referenceOutcome);
        // Handed over row by row where our own decoding takes the picture.
        TRowRecorder recorder;
        TPixmapRef notHandedOver;
        ASSERT_EQ(Decode(entry.path().string(), TPngRoute::Fastest, &notHandedOver, GetParam(),
                         &recorder),
                  referenceOutcome);
        // A palette picture's indices, where our own decoding takes them,
        // give the tally of libspng's map.
        TIndexTally tally;
        TPngHandOver byIndex;
        byIndex.Indices = &tally;
        TPixmapRef indexMap;
        ASSERT_EQ(DecodeHandingOver(entry.path().string(), byIndex, &indexMap, GetParam()),
                  referenceOutcome);
        if (byIndex.Went == TPngHandOver::TWent::Indices && referenceOutcome.empty()) {
            EXPECT_EQ(tally.Entries(), TallyColours(*reference, 1));
            ++countedByIndex;
        }
        ++compared;
        if (!fastOutcome.empty()) continue;
        ASSERT_EQ(fast->size(), reference->size());
        ASSERT_EQ(fast->width(), reference->width());
        for (std::size_t y = 0; y < fast->size(); ++y) ASSERT_TRUE((*fast)[y] == (*reference)[y]);
        EXPECT_TRUE(notHandedOver ? *notHandedOver == *reference : recorder.Rows() == *reference);
        // The file names say: n = not interlaced, 08 = 8 bits.
        const std::string name = entry.path().filename().string();
        if (name.size() > 7 && name[3] == 'n' && name.substr(6, 2) == "08") ++decodedOurselves;
    }
    EXPECT_GT(compared, 150);
    EXPECT_GT(decodedOurselves, 20);
    EXPECT_GE(countedByIndex, 41);  // every palette file not interlaced
}

// A map of several huge pages, its image data quick to inflate (stored
// blocks): the inflater runs ahead of the writer and maps the map's pages
// meanwhile, which must leave every pixel as the writer puts it; and the
// same picture counted from its rows as they come, with no map.
TEST(PngPipeline, ALargeMapMappedAheadHoldsLibspngsPixels) {
    pngtest::PixelPng png;
    png.Width = 1100;
    png.Height = 1100;
    png.ColourType = 6;
    std::mt19937 random(7);
    png.Samples.assign(png.Height, std::vector<std::uint16_t>(4 * std::size_t{png.Width}));
    for (auto& row : png.Samples) {
        for (auto& sample : row) sample = static_cast<std::uint16_t>(random() & 0xFF);
    }
    pngtest::TempFile file(png.File());
    TPixmapRef fast, reference, counted;
    ASSERT_EQ(Decode(file.Path(), TPngRoute::Fastest, &fast, 2), "");
    ASSERT_EQ(Decode(file.Path(), TPngRoute::Reference, &reference), "");
    EXPECT_TRUE(*fast == *reference);
    // Counted from its rows, without a map.
    TDistinctColourCounter counter;
    ASSERT_EQ(Decode(file.Path(), TPngRoute::Fastest, &counted, 2, &counter), "");
    EXPECT_EQ(counted, nullptr);
    EXPECT_EQ(counter.Count(), CountDistinctColours(*reference));
}


// One dynamic block of 4 grey pixels of 7, its distance code built of
// lengths 1 and 4, which leave code space unused. RFC 1951 does not forbid
// such a code; zlib, and so libspng, refuses it at the block's header,
// while ISA-L, our own decoding's inflater, refuses only a code the data
// uses that was never given. Each byte it hands on is fixed by the stream,
// so the route's pixels are the picture's; an over-full code is refused by
// both.
TEST(PngRoutesInflate, AnIncompleteHuffmanCodeIsTakenWhileItsDataUsesOnlyItsCodes) {
    pngtest::PixelPng png;
    png.Width = 4;
    png.Height = 1;
    png.ColourType = 0;
    // The streams differ in the byte that ends the distance code's lengths
    // and in the two that hold the symbols, the distance's among them.
    const auto stream = [](int lengths, int symbols, int symbolsEnd) {
        return pngtest::Bytes({0x78, 0x01, 0x0D, lengths, 0x81, 0x09, 0x00, 0x00, 0x0C, 0x80,
                               0xA0, 0x00, 0xA0, 0xFF, 0x3F, 0x2E, symbols, symbolsEnd, 0x00,
                               0x4B, 0x00, 0x1D});
    };
    const struct {
        const char* What;
        std::string Idat;
        const char* Ours;
    } cases[] = {
        {"incomplete, only its codes used", stream(0xC1, 0x87, 0x0B), ""},
        {"incomplete, a code never given used", stream(0xC1, 0x87, 0x7F), "decode error"},
        {"over-full", stream(0xC2, 0x15, 0x17), "decode error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        pngtest::TempFile file(png.FileWithIdat(c.Idat));
        TPixmapRef fast, reference;
        EXPECT_EQ(Decode(file.Path(), TPngRoute::Fastest, &fast), c.Ours);
        EXPECT_EQ(Decode(file.Path(), TPngRoute::Reference, &reference), "decode error");
        if (std::string(c.Ours).empty()) {
            EXPECT_TRUE(*fast == (TPixmap{{0xFF070707u, 0xFF070707u, 0xFF070707u, 0xFF070707u}}));
        }
    }
}

}  // namespace
}  // namespace tintora
