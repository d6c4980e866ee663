// TIFF samples wider than 8 bits kept at 16 bits: every layout against the
// samples libtiff's own writer stored, the 8-bit frame of the same page
// unchanged beside them, pages of each depth in one file, and the budget.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/format_decoder.h"
#include "platform/exceptions.h"
#include "tests/formats/format_fixtures.h"

namespace tintora {
namespace {

using fixtures::TiffPage;

using fixtures::TBytes;
using formats::TContentFormat;
using TWideRows = std::vector<std::vector<TWidePixel>>;
using TNarrowRows = std::vector<std::vector<TPixel>>;

struct TFrames {
    std::vector<TWideRows> Wide;
    std::vector<TNarrowRows> Narrow;
    // In the order handed on: 'w' a 16-bit frame, 'n' an 8-bit one, 'c'
    // the last 8-bit one about to change.
    std::string Order;
    formats::TFormatReport Report;
};

TFrames Decode(const TBytes& bytes, TWideSamples samples, bool allFrames = false,
               std::int64_t budget = 0) {
    TFrames frames;
    formats::TDecodeRequest request;
    request.AllFrames = allFrames;
    request.WideSamples = samples;
    request.Limits.MaxBytes = budget;
    request.WideSink = [&](const TWidePixmap& map) {
        TWideRows rows;
        for (std::size_t y = 0; y < map.size(); ++y) {
            rows.emplace_back(map.Row(y), map.Row(y) + map.width());
        }
        frames.Wide.push_back(rows);
        frames.Order += 'w';
    };
    request.FrameWillChange = [&](const TPixmap&, const TFrameArea&) { frames.Order += 'c'; };
    formats::DecodeBytes(TContentFormat::Tiff, {"test.tif", bytes}, request, frames.Report,
                         [&](const TPixmap& map, const TFrameArea&) {
                             TNarrowRows rows;
                             for (const auto row : map) rows.emplace_back(row.begin(), row.end());
                             frames.Narrow.push_back(rows);
                             frames.Order += 'n';
                         });
    return frames;
}

constexpr TWidePixel Grey(std::uint16_t v, std::uint16_t alpha = 0xFFFF) {
    return MakeWidePixel(v, v, v, alpha);
}

struct TLayout {
    std::string Name;
    std::function<void(fixtures::TTiffPage&)> Change;
    bool BigEndian;
};

// Grey labels 1 and 257 apart, so that neither the low nor the high byte
// alone tells them apart.
TEST(TiffWideTest, SixteenBitSamplesComeBackAsStoredInEveryLayout) {
    const std::vector<TLayout> layouts = {
        {"strips", [](auto&) {}, false},
        {"strips big-endian", [](auto&) {}, true},
        {"one strip, deflate", [](auto& p) {
             p.RowsPerStrip = 2;
             p.Compression = COMPRESSION_ADOBE_DEFLATE;
         }, false},
        {"tiles, LZW, big-endian", [](auto& p) {
             p.TileSize = 16;
             p.Compression = COMPRESSION_LZW;
         }, true},
        {"separate planes", [](auto& p) { p.Separate = true; }, false},
        {"separate tiles big-endian", [](auto& p) {
             p.Separate = true;
             p.TileSize = 16;
         }, true},
    };
    struct TKind {
        std::string Name;
        fixtures::TTiffPage Page;
        TWideRows Expected;
    };
    auto ga =
        TiffPage(2, 2, 16, 2, PHOTOMETRIC_MINISBLACK, {26001, 65535, 26002, 0, 26258, 1, 0, 300});
    ga.ExtraSamples = {EXTRASAMPLE_UNASSALPHA};
    auto rgba = TiffPage(2, 1, 16, 4, PHOTOMETRIC_RGB, {1, 2, 3, 4, 65535, 0, 257, 258});
    rgba.ExtraSamples = {EXTRASAMPLE_ASSOCALPHA};
    const std::vector<TKind> kinds = {
        {"grey",
         TiffPage(2, 2, 16, 1, PHOTOMETRIC_MINISBLACK, {26001, 26002, 26258, 26001}),
         {{Grey(26001), Grey(26002)}, {Grey(26258), Grey(26001)}}},
        {"grey, white is zero",
         TiffPage(2, 1, 16, 1, PHOTOMETRIC_MINISWHITE, {0, 1}),
         {{Grey(65535), Grey(65534)}}},
        {"grey and alpha",
         ga,
         {{Grey(26001, 65535), Grey(26002, 0)}, {Grey(26258, 1), Grey(0, 300)}}},
        {"RGB",
         TiffPage(2, 1, 16, 3, PHOTOMETRIC_RGB, {1, 2, 3, 65535, 256, 257}),
         {{MakeWidePixel(1, 2, 3, 0xFFFF), MakeWidePixel(65535, 256, 257, 0xFFFF)}}},
        {"RGBA", rgba, {{MakeWidePixel(1, 2, 3, 4), MakeWidePixel(65535, 0, 257, 258)}}},
        // (65535 - 1000) x (65535 - 32768) / 65535 = 32267.008: 32267.
        {"CMYK",
         TiffPage(1, 1, 16, 4, PHOTOMETRIC_SEPARATED, {1000, 0, 65535, 32768}),
         {{MakeWidePixel(32267, 32767, 0, 0xFFFF)}}},
    };
    for (const TKind& kind : kinds) {
        for (const TLayout& layout : layouts) {
            SCOPED_TRACE(kind.Name + ", " + layout.Name);
            fixtures::TTiffPage page = kind.Page;
            layout.Change(page);
            const TBytes bytes = fixtures::TiffBytes({page}, layout.BigEndian);
            const TFrames kept = Decode(bytes, TWideSamples::Keep);
            EXPECT_EQ(kept.Order, "w");
            ASSERT_EQ(kept.Wide.size(), 1u);
            EXPECT_EQ(kept.Wide[0], kind.Expected);
            // Both at once: the 8-bit frame is exactly the one of a plain
            // decode, whatever the 16-bit one beside it holds.
            const TFrames both = Decode(bytes, TWideSamples::ReduceAndKeep);
            const TFrames reduced = Decode(bytes, TWideSamples::Reduce);
            EXPECT_EQ(both.Order, "wn");
            EXPECT_EQ(both.Wide, kept.Wide);
            EXPECT_EQ(both.Narrow, reduced.Narrow);
            EXPECT_EQ(reduced.Order, "n");
        }
    }
}

TEST(TiffWideTest, OtherDepthsAreScaledToSixteenBitsOrWidenedFromEightBits) {
    struct TCase {
        std::string Name;
        fixtures::TTiffPage Page;
        std::string Order;  // of a decode that keeps wide samples alone
        TWideRows Wide;
    };
    auto palette = TiffPage(2, 1, 16, 1, PHOTOMETRIC_PALETTE, {0, 65535});
    palette.Red.assign(65536, 0);
    palette.Green.assign(65536, 0);
    palette.Blue.assign(65536, 0);
    palette.Red[65535] = 257 * 200;
    const std::vector<TCase> cases = {
        // round(v x 65535 / 4095): 1 -> 16.004 -> 16, 2048 -> 32775.502 -> 32776.
        {"12-bit grey",
         TiffPage(3, 1, 12, 1, PHOTOMETRIC_MINISBLACK, {1, 2048, 4095}),
         "w",
         {{Grey(16), Grey(32776), Grey(65535)}}},
        // An 8-bit page, a palette of 16-bit indices: 8-bit colours.
        {"8-bit grey", TiffPage(1, 1, 8, 1, PHOTOMETRIC_MINISBLACK, {101}), "n", {}},
        {"16-bit palette", palette, "n", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFrames kept = Decode(fixtures::TiffBytes({c.Page}), TWideSamples::Keep);
        EXPECT_EQ(kept.Order, c.Order);
        if (!c.Wide.empty()) {
            EXPECT_EQ(kept.Wide[0], c.Wide);
        }
    }
}

// Pages of each depth in one file, each handed on as its samples call
// for; the 8-bit page handed on last is announced before the next page
// replaces it.
TEST(TiffWideTest, PagesOfEachDepthGoTheirOwnWay) {
    const auto eight = TiffPage(1, 1, 8, 1, PHOTOMETRIC_MINISBLACK, {7});
    const auto sixteen = TiffPage(2, 1, 16, 1, PHOTOMETRIC_MINISBLACK, {26001, 26002});
    const TBytes bytes = fixtures::TiffBytes({eight, sixteen, eight, eight});
    const TFrames kept = Decode(bytes, TWideSamples::Keep, true);
    EXPECT_EQ(kept.Order, "ncwncn");
    EXPECT_EQ(kept.Report.FramesDecoded, 4u);
    ASSERT_EQ(kept.Wide.size(), 1u);
    EXPECT_EQ(kept.Wide[0], TWideRows({{Grey(26001), Grey(26002)}}));
    EXPECT_EQ(Decode(bytes, TWideSamples::ReduceAndKeep, true).Order, "ncwncncn");
    EXPECT_EQ(Decode(bytes, TWideSamples::Reduce, true).Order, "ncncncn");
}

// 8 bytes a pixel beside the 8-bit map's 4: kept alone, a page over the
// budget is refused by name; kept beside the 8-bit map, it is only not
// kept.
TEST(TiffWideTest, TheSixteenBitMapIsChargedToTheBudget) {
    fixtures::TTiffPage page = TiffPage(64, 64, 16, 1, PHOTOMETRIC_MINISBLACK, {});
    page.Samples.assign(64 * 64, 26001);
    page.RowsPerStrip = 64;
    const TBytes bytes = fixtures::TiffBytes({page});
    // The strip (8 KiB), the 8-bit map (16 KiB and rows) fit; 32 KiB more do not.
    const std::int64_t budget = 40 << 10;
    try {
        Decode(bytes, TWideSamples::Keep, false, 20 << 10);
        FAIL() << "a 16-bit map over the budget was made";
    } catch (const EOutOfMemory& e) {
        EXPECT_NE(std::string(e.what()).find("the picture's 16-bit map"), std::string::npos)
            << e.what();
    }
    const TFrames both = Decode(bytes, TWideSamples::ReduceAndKeep, false, budget);
    EXPECT_EQ(both.Order, "n");
    EXPECT_EQ(both.Narrow, Decode(bytes, TWideSamples::Reduce).Narrow);
    EXPECT_EQ(Decode(bytes, TWideSamples::ReduceAndKeep, false, 80 << 10).Order, "wn");
}

}  // namespace
}  // namespace tintora
