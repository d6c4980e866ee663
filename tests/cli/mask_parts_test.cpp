// The parts behind snap and check --overlay, called directly: the nearest
// allowed colour (against a plain search over every colour), the reach of
// --max-distance, the plan for a picture's strays, the overlay's pixels,
// and the names of the pictures a run writes.
#include <gtest/gtest.h>

#include <random>

#include "cli/datasets/output_names.h"
#include "cli/output/mask_pictures.h"
#include "cli/results/nearest_colour.h"
#include "cli/results/snap_plan.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

using cli::TNearestColours;

// Every colour looked at; the first listed of the nearest wins.
std::optional<TNearestColours::TMatch> PlainNearest(const std::vector<TPixel>& listed,
                                                    TPixel colour, std::uint32_t reach) {
    std::optional<TNearestColours::TMatch> best;
    for (const TPixel c : listed) {
        const int r = int{PixelRed(c)} - PixelRed(colour);
        const int g = int{PixelGreen(c)} - PixelGreen(colour);
        const int b = int{PixelBlue(c)} - PixelBlue(colour);
        const auto d = static_cast<std::uint32_t>(r * r + g * g + b * b);
        if (d <= reach && (!best || d < best->SquaredDistance)) best = {c & 0xFFFFFFu, d};
    }
    return best;
}

// Palettes of every size the grid is cut for (8 to 64 cells a side), and
// reaches from none to the whole cube.
TEST(NearestColours, AgreeWithAPlainSearchOverEveryColour) {
    std::mt19937 random(29);
    for (const std::size_t size : {1u, 7u, 300u, 5000u, 70000u, 150000u}) {
        std::vector<TPixel> listed(size);
        for (TPixel& c : listed) c = random() & 0xFFFFFFu;
        const TNearestColours nearest(listed);
        for (int i = 0; i < 1000; ++i) {
            const TPixel colour = random() & 0xFFFFFFu;
            const std::uint32_t reach = std::array<std::uint32_t, 4>{
                0, 1600, 20000, cli::kWholeCubeReach}[static_cast<std::size_t>(i % 4)];
            const auto expected = PlainNearest(listed, colour, reach);
            const auto found = nearest.Find(colour, reach);
            ASSERT_EQ(found.has_value(), expected.has_value()) << size << " " << colour;
            if (!found) continue;
            ASSERT_EQ(found->SquaredDistance, expected->SquaredDistance) << size << " " << colour;
            ASSERT_EQ(found->Colour, expected->Colour) << size << " " << colour;
        }
    }
}

// (128, 128, 0) lies 32,513 from red and from green: the one listed first
// wins, whichever it is.
TEST(NearestColours, TiesGoToTheColourListedFirst) {
    const TPixel between = 0x808000;
    EXPECT_EQ(TNearestColours({kRed, kGreen}).Find(between, 40000)->Colour, 0xFF0000u);
    EXPECT_EQ(TNearestColours({kGreen, kRed}).Find(between, 40000)->Colour, 0x00FF00u);
    // (127, 127, 127) lies 33 from both; (94, ...) is in the next cell of
    // the grid, (160, ...) two cells away, exactly where the search could
    // stop: the one listed first still wins.
    EXPECT_EQ(TNearestColours({0xA07F7F, 0x5E7F7F}).Find(0x7F7F7F, 2000)->Colour, 0xA07F7Fu);
    // Listed twice, a colour keeps its first place.
    EXPECT_EQ(TNearestColours({kGreen, kRed, kGreen}).Find(between, 40000)->Colour, 0x00FF00u);
    // A reach of exactly the distance takes it; one less does not.
    EXPECT_TRUE(TNearestColours({kRed}).Find(between, 32513).has_value());
    EXPECT_FALSE(TNearestColours({kRed}).Find(between, 32512).has_value());
}

TEST(NearestColours, MaxDistanceIsReadExactly) {
    const struct {
        const char* Text;
        std::optional<std::uint32_t> Reach;
    } cases[] = {
        {"40", 1600},
        {"0040", 1600},
        {"0", 0},
        {"12.5", 156},
        {"0.999999", 0},
        {"1.000000", 1},
        {"180.313", 32512},
        {"180.314", 32513},
        {"441.67", 195072},
        {"442", 195075},
        {"99999999999", 195075},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1e3", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1.1234567", std::nullopt},
        {" 4", std::nullopt},
        {"nan", std::nullopt},
        {"4,5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::SquaredReachOf(c.Text), c.Reach) << c.Text;
}

// A stray in reach takes the allowed colour's red, green and blue and keeps
// its own alpha; one out of reach is left whole, with its report as check
// gives it.
TEST(SnapPlan, StraysInReachChangeAndTheOthersAreLeftAsFound) {
    cli::TAllowedColours allowed;
    allowed.Allow(kRed);
    const TPixmap map = {{0x80FA0500, kRed, 0x0000FF00}, {kRed, 0xFFFA0500, 0x0000FF00}};
    const std::vector<cli::TStrayColour> strays = cli::FindStrayColours(map, allowed);
    const cli::TSnapPlan plan = cli::PlanSnap(strays, TNearestColours(allowed.Listed()), 1600);
    EXPECT_EQ(plan.ChangedPixels, 2u);
    EXPECT_EQ(plan.LeftPixels, 2u);
    EXPECT_EQ(plan.Left, std::vector<cli::TStrayColour>{strays[1]});
    EXPECT_EQ(cli::SnappedPixel(0x80FA0500, allowed, plan), 0x80FF0000u);
    EXPECT_EQ(cli::SnappedPixel(0xFFFA0500, allowed, plan), kRed);
    EXPECT_EQ(cli::SnappedPixel(0x0000FF00, allowed, plan), 0x0000FF00u);
    EXPECT_EQ(cli::SnappedPixel(0x12FF0000, allowed, plan), 0x12FF0000u);
}

TEST(StrayOverlay, StraysInTheSignalOverThePictureDimmedTowardGrey) {
    cli::TAllowedColours allowed;
    allowed.Allow(kBlack);
    allowed.Allow(kWhite);
    allowed.Allow(0x3080C0);
    const TPixmap map = {{kBlack, 0x00FFFFFF, kRed}, {0xFF3080C0, kBlue, kWhite}};
    cli::TStrayOverlay overlay(map, allowed, 0x00FFFF);  // made opaque
    const TPngPicture picture = overlay.Picture();
    EXPECT_EQ(std::vector<TPixel>(picture.Rows(0), picture.Rows(0) + 3),
              (std::vector<TPixel>{0xFF404040, 0xFF7F7F7F, 0xFF00FFFF}));
    EXPECT_EQ(std::vector<TPixel>(picture.Rows(1), picture.Rows(1) + 3),
              (std::vector<TPixel>{0xFF4C6070, 0xFF00FFFF, 0xFF7F7F7F}));
    // No dimmed pixel can be a signal with a channel outside 64..127.
    EXPECT_TRUE(cli::SignalStandsOut(cli::kDefaultSignal));
    EXPECT_TRUE(cli::SignalStandsOut(0x808080));
    EXPECT_FALSE(cli::SignalStandsOut(0x407F60));
}

struct TNameCase {
    const char* Path;
    std::size_t FolderPrefix;  // as a walk of -r records it
    const char* Name;
};

TEST(OutputNames, APlaceInTheTreeOrANameWithItsExtensionReplaced) {
    const TNameCase cases[] = {
        {"masks/train/0001.png", 6, "train/0001.overlay.png"},
        {"masks/dir.v2/file", 6, "dir.v2/file.overlay.png"},
        {"../other/b.tar.bmp", 0, "b.tar.overlay.png"},
        {"/abs/noext", 0, "noext.overlay.png"},
        {".hidden", 0, ".hidden.overlay.png"},
        {"masks/.png", 6, ".png.overlay.png"},
        {"-", 0, "stdin.overlay.png"},
    };
    cli::TGatheredFiles gathered;
    for (const TNameCase& c : cases) gathered.Add(c.Path, c.FolderPrefix);
    gathered.StandardInputAt = gathered.Files.size() - 1;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cli::OutputName(gathered, i, ".overlay.png"), cases[i].Name) << cases[i].Path;
    }
    const std::vector<std::string> paths = cli::OutputPaths(gathered, "out/", ".png");
    EXPECT_EQ(paths[0], "out/train/0001.png");
    EXPECT_FALSE(cli::FirstOutputClash(paths));
}

TEST(OutputNames, TwoFilesOfOneRunNeverShareAnOutput) {
    cli::TGatheredFiles gathered;
    for (const char* name : {"a/x.png", "b/y.png", "b/x.bmp", "c/x.png"}) gathered.Add(name);
    const auto clash = cli::FirstOutputClash(cli::OutputPaths(gathered, "out", ".png"));
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->First, 0u);
    EXPECT_EQ(clash->Second, 2u);
}

}  // namespace
}  // namespace tintora::cli_test
