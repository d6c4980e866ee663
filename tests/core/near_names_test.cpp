// Colour names: entries of each list as its file has them, the rule for a
// colour with several names, and the nearest name against a plain search.
#include <gtest/gtest.h>

#include <random>

#include "analysis/near/colour_metric.h"
#include "analysis/near/colour_names.h"

namespace tintora::near {
namespace {

TEST(NearNamesTest, ListsAsTheirFilesHaveThem) {
    EXPECT_EQ(NamedColours(TNameList::Css).size(), 148u);
    EXPECT_EQ(NamedColours(TNameList::X11).size(), 753u);
    EXPECT_EQ(NamedColours(TNameList::Xkcd).size(), 949u);
    const struct {
        TNameList List;
        TPixel Colour;
        const char* Name;
    } exact[] = {
        {TNameList::Css, 0xFF663399, "rebeccapurple"},
        {TNameList::Css, 0xFFF0F8FF, "aliceblue"},
        {TNameList::Css, 0xFF808080, "gray"},       // before grey
        {TNameList::Css, 0xFF00FFFF, "aqua"},       // before cyan
        {TNameList::X11, 0xFFF8F8FF, "ghost white"},  // before GhostWhite
        {TNameList::X11, 0xFFBEBEBE, "gray"},       // X11's gray is not CSS's
        {TNameList::X11, 0xFF000080, "navy"},  // before "navy blue", NavyBlue
        {TNameList::Xkcd, 0xFFACC2D9, "cloudy blue"},
        {TNameList::Xkcd, 0xFFFF000D, "bright red"},
        {TNameList::Xkcd, 0xFF7E1E9C, "purple"},
    };
    for (const auto& e : exact) {
        const TColourNamer namer(e.List);
        const TNearestName nearest = namer.Nearest(e.Colour & 0x00FFFFFFu);  // alpha is not looked at
        EXPECT_EQ(nearest.Named->Name, e.Name) << NameListWord(e.List);
        EXPECT_TRUE(nearest.Exact) << e.Name;
        EXPECT_EQ(nearest.Distance, 0.0) << e.Name;
    }
    const TNearestName near = TColourNamer(TNameList::Css).Nearest(0xFFFE0101);
    EXPECT_EQ(near.Named->Name, "red");
    EXPECT_FALSE(near.Exact);
    EXPECT_GT(near.Distance, 0.0);
    EXPECT_LT(near.Distance, 1.0);
}

TEST(NearNamesTest, NearestAsAPlainSearchFindsIt) {
    std::mt19937 draw(99);
    for (const TNameList list : {TNameList::Css, TNameList::X11, TNameList::Xkcd}) {
        const TColourNamer namer(list);
        const auto names = NamedColours(list);
        for (int trial = 0; trial < 3000; ++trial) {
            const TPixel colour = 0xFF000000u | (draw() & 0xFFFFFFu);
            const TColourPoint p = MetricPointOf(TColourMetric::OkLab, colour);
            std::size_t best = 0;
            double bestDistance = INFINITY;
            for (std::size_t i = 0; i < names.size(); ++i) {
                const double d = MetricDistance(
                    TColourMetric::OkLab, MetricPointOf(TColourMetric::OkLab, names[i].Colour), p);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            const TNearestName nearest = namer.Nearest(colour);
            ASSERT_EQ(nearest.Named, &names[best]) << std::hex << colour;
            EXPECT_EQ(nearest.Distance, bestDistance);
        }
    }
}

}  // namespace
}  // namespace tintora::near
