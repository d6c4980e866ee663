#include "cli/commands/reduced_note.h"

namespace tintora::cli {

int StatedBits(const TImageParamData& params) {
    for (const TKeyValSIR& param : params) {
        if (param.Key == "Bit Depth" && param.Kind == vkInteger && param.IntVal > 8 &&
            param.IntVal <= 16) {
            return param.IntVal;
        }
    }
    return 16;
}

std::optional<std::string> ReducedNote(int bits, const TWideTally& stored, std::size_t reduced) {
    const std::size_t wide = stored.DistinctCount();
    // Past the bound, there were more colours than it; fewer reduced ones
    // than the bound still tell of a loss.
    if (wide <= reduced) return std::nullopt;
    const std::string before =
        stored.PassedLimit() ? "more than " + std::to_string(wide) : std::to_string(wide);
    return std::to_string(bits) + "-bit samples reduced to 8 bits: " + before +
           " distinct values became " + std::to_string(reduced) + "; --depth 16 counts them " +
           (bits == 16 ? "as stored" : "at 16 bits");
}

}  // namespace tintora::cli
