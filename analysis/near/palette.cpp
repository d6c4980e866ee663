#include "analysis/near/palette.h"

#include <algorithm>
#include <cmath>

#include "analysis/near/colour_metric.h"
#include "analysis/near/palette_steps.h"
#include "common/threading.h"

namespace tintora::near {

namespace {

// The entries by value (0xRRGGBB), three byte-wide passes of a radix
// sort: every sum below then runs in an order fixed by the colours alone,
// not by the order they were met in.
std::vector<TColourTotal> ByValue(std::vector<TColourTotal> entries) {
    std::vector<TColourTotal> other(entries.size());
    for (int shift = 0; shift < 24; shift += 8) {
        std::size_t start[257] = {};
        for (const TColourTotal& e : entries) ++start[((e.Colour >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (const TColourTotal& e : entries) other[start[(e.Colour >> shift) & 0xFF]++] = e;
        entries.swap(other);
    }
    return entries;
}

void SortPalette(TPalette& palette) {
    std::sort(palette.Colours.begin(), palette.Colours.end(),
              [](const TPaletteColour& a, const TPaletteColour& b) {
                  if (a.Count != b.Count) return a.Count > b.Count;
                  return (a.Colour & 0xFFFFFFu) < (b.Colour & 0xFFFFFFu);
              });
}

// The centres as the 8-bit colours they round to, each once, in the
// centres' order.
std::vector<TPixel> PaletteColoursOf(const std::vector<TColourPoint>& centres) {
    std::vector<TPixel> colours;
    for (const TColourPoint& centre : centres) {
        const TPixel colour = PixelOfMetricPoint(TColourMetric::OkLab, centre);
        if (std::find(colours.begin(), colours.end(), colour) == colours.end()) {
            colours.push_back(colour);
        }
    }
    return colours;
}

}  // namespace

TPalette ChoosePalette(std::span<const TColourTotal> entries, const TPaletteOptions& options) {
    const unsigned colours = std::clamp(options.Colours, 1u, kMostPaletteColours);
    // Colours of no pixels have nothing to stand for.
    std::vector<TColourTotal> counted;
    counted.reserve(entries.size());
    for (const TColourTotal& e : entries) {
        if (e.Count != 0) counted.push_back(e);
    }
    counted = ByValue(std::move(counted));
    TPalette palette;
    if (counted.size() <= colours) {
        for (const TColourTotal& e : counted) {
            palette.Colours.push_back({e.Colour | 0xFF000000u, e.Count});
            palette.TotalPixels += e.Count;
        }
        SortPalette(palette);
        return palette;
    }

    TWeightedPoints points;
    points.Points = TMetricPoints(TColourMetric::OkLab, counted, options.Threads).Points();
    points.Weights.resize(counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        points.Weights[i] = static_cast<double>(counted[i].Count);
    }
    std::vector<TColourPoint> centres = VarianceSplitCentres(points, colours);
    palette.Rounds = LloydRounds(points, centres, kPaletteRounds, options.Threads);

    // The palette as written: its 8-bit colours, and the pixels nearest to
    // each of them.
    const std::vector<TPixel> chosen = PaletteColoursOf(centres);
    std::vector<TColourPoint> chosenPoints;
    for (const TPixel c : chosen) chosenPoints.push_back(MetricPointOf(TColourMetric::OkLab, c));
    const std::vector<std::uint32_t> nearest =
        NearestCentres(points.Points, chosenPoints, options.Threads);
    palette.Colours.resize(chosen.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) palette.Colours[k].Colour = chosen[k];
    double error = 0;
    for (std::size_t i = 0; i < counted.size(); ++i) {
        const std::uint32_t k = nearest[i];
        palette.Colours[k].Count += counted[i].Count;
        palette.TotalPixels += counted[i].Count;
        error += points.Weights[i] *
                 MetricDistance(TColourMetric::OkLab, points.Points[i], chosenPoints[k]);
    }
    palette.MeanError = error / static_cast<double>(palette.TotalPixels);
    SortPalette(palette);
    return palette;
}

}  // namespace tintora::near
