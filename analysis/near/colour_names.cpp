#include "analysis/near/colour_names.h"

#include <algorithm>
#include <cmath>

#include "analysis/near/colour_metric.h"
#include "analysis/near/name_tables.h"

namespace tintora::near {

std::span<const TNamedColour> NamedColours(TNameList list) {
    switch (list) {
        case TNameList::Css:
            return kCssNames;
        case TNameList::X11:
            return kX11Names;
        case TNameList::Xkcd:
            break;
    }
    return kXkcdNames;
}

std::string_view NameListWord(TNameList list) {
    switch (list) {
        case TNameList::Css:
            return "css";
        case TNameList::X11:
            return "x11";
        case TNameList::Xkcd:
            break;
    }
    return "xkcd";
}

TColourNamer::TColourNamer(TNameList list) : list_(list), names_(NamedColours(list)) {
    byLightness_.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        byLightness_.push_back(TEntry{MetricPointOf(TColourMetric::OkLab, names_[i].Colour),
                                      static_cast<std::uint32_t>(i)});
    }
    std::sort(byLightness_.begin(), byLightness_.end(), [](const TEntry& a, const TEntry& b) {
        return a.Point.X != b.Point.X ? a.Point.X < b.Point.X : a.Index < b.Index;
    });
}

TNearestName TColourNamer::Nearest(TPixel colour) const {
    const TColourPoint p = MetricPointOf(TColourMetric::OkLab, colour);
    const auto start = std::lower_bound(
        byLightness_.begin(), byLightness_.end(), p.X,
        [](const TEntry& e, double lightness) { return e.Point.X < lightness; });
    double best = INFINITY;
    std::uint32_t bestIndex = 0;
    const auto consider = [&](const TEntry& e) {
        const double d = MetricDistance(TColourMetric::OkLab, e.Point, p);
        if (d < best || (d == best && e.Index < bestIndex)) {
            best = d;
            bestIndex = e.Index;
        }
    };
    // Outwards on both sides; a side ends where its lightness alone is
    // farther than the best, since an equal distance may still win a tie.
    for (auto it = start; it != byLightness_.end() && it->Point.X - p.X <= best; ++it) consider(*it);
    for (auto it = start; it != byLightness_.begin();) {
        --it;
        if (p.X - it->Point.X > best) break;
        consider(*it);
    }
    TNearestName nearest;
    nearest.Named = &names_[bestIndex];
    nearest.Exact = (nearest.Named->Colour & 0x00FFFFFFu) == (colour & 0x00FFFFFFu);
    nearest.Distance = nearest.Exact ? 0.0 : best;
    return nearest;
}

}  // namespace tintora::near
