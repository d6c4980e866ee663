#include "cli/results/snap_plan.h"

namespace tintora::cli {

TSnapPlan PlanSnap(const std::vector<TStrayColour>& strays, const TNearestColours& nearest,
                   std::uint32_t squaredReach) {
    TSnapPlan plan;
    for (const TStrayColour& stray : strays) {
        if (const auto match = nearest.Find(stray.Colour, squaredReach)) {
            plan.Into.emplace(stray.Colour & 0x00FFFFFFu, match->Colour);
            plan.ChangedPixels += stray.Count;
        } else {
            plan.Left.push_back(stray);
            plan.LeftPixels += stray.Count;
        }
    }
    return plan;
}

}  // namespace tintora::cli
