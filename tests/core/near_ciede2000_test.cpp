// CIEDE2000 against the 34 pairs of Sharma, Wu and Dalal's table (2005),
// and the reach the grids rely on, held against random pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/near/ciede2000.h"

namespace tintora::near {
namespace {

TEST(NearCiede2000Test, SharmaWuDalalPairs) {
    const struct {
        TColourPoint A;
        TColourPoint B;
        double DeltaE;
    } pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
        {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    int number = 0;
    for (const auto& p : pairs) {
        ++number;
        EXPECT_NEAR(Ciede2000(p.A, p.B), p.DeltaE, 5e-5) << "pair " << number;
        EXPECT_NEAR(Ciede2000(p.B, p.A), p.DeltaE, 5e-5) << "pair " << number << " swapped";
    }
    EXPECT_EQ(Ciede2000({40, 10, -20}, {40, 10, -20}), 0.0);
}

double Chroma(const TColourPoint& lab) { return std::hypot(lab.Y, lab.Z); }

// The grids find a colour's partners within the reach of its own chroma:
// every pair of sRGB colours within the radius must lie inside it, seen
// from either end, and the quick test must never put it beyond; the lower
// bound must lie below every pair's difference. Pairs are drawn near each other (and some near the
// blue hues and the neutral axis, where the bound is tightest) so that
// many fall within each radius.
TEST(NearCiede2000Test, EveryPairWithinTheRadiusLiesWithinTheReach) {
    std::mt19937 draw(424242);
    std::uniform_int_distribution<int> channel(0, 255);
    std::uniform_int_distribution<int> nudge(-24, 24);
    const auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    double maxChroma = 0;
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                maxChroma = std::max(maxChroma, Chroma(CieLabOf(MakePixel(r, g, b, 255))));
            }
        }
    }
    maxChroma += 1;  // the lattice may miss the corner of most chroma
    int within = 0;
    for (int trial = 0; trial < 400000; ++trial) {
        const int r = channel(draw), g = channel(draw), b = trial % 4 == 0 ? 255 : channel(draw);
        const TColourPoint one = CieLabOf(MakePixel(r, g, b, 255));
        const int spread = 1 + trial % 24;
        // One pair in eight lies anywhere: the lower bound holds for all.
        const TColourPoint two =
            trial % 8 == 7 ? CieLabOf(MakePixel(channel(draw), channel(draw), channel(draw), 255))
                           : CieLabOf(MakePixel(clamp(r + nudge(draw) % spread),
                                                clamp(g + nudge(draw) % spread),
                                                clamp(b + nudge(draw) % spread), 255));
        const double deltaE = Ciede2000(one, two);
        ASSERT_LE(Ciede2000LowerBound(one, two), deltaE * (1 + 1e-12) + 1e-12);
        ASSERT_LE(Ciede2000LowerBound(two, one), deltaE * (1 + 1e-12) + 1e-12);
        for (const double radius : {0.5, 1.0, 2.0, 5.0, 10.0, 30.0}) {
            // The quick test says "beyond" only of pairs that are.
            if (Ciede2000Beyond(one, two, radius)) {
                ASSERT_GT(deltaE, radius);
            }
            if (deltaE > radius) continue;
            ++within;
            for (const TColourPoint* from : {&one, &two}) {
                const TColourPoint& to = from == &one ? two : one;
                const TCiede2000Reach reach = Ciede2000Reach(radius, Chroma(*from), maxChroma);
                ASSERT_LE(std::abs(from->X - to.X), reach.Lightness) << radius;
                ASSERT_LE(std::hypot(from->Y - to.Y, from->Z - to.Z), reach.Chroma) << radius;
            }
        }
    }
    EXPECT_GT(within, 100000);
}

}  // namespace
}  // namespace tintora::near
