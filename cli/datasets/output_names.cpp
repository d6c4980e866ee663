#include "cli/datasets/output_names.h"

#include <unordered_map>

namespace tintora::cli {

namespace {

// What follows the folder's prefix is made of names a folder listed, never
// "." or ".."; a name by itself keeps only what follows its last slash.
// Either way nothing can lead out of the output folder.
std::string PlaceInTheSet(const TGatheredFiles& gathered, std::size_t i) {
    const std::string& file = gathered.Files[i];
    if (gathered.IsStandardInput(i)) return "stdin";
    const std::size_t prefix = i < gathered.FolderPrefixes.size() ? gathered.FolderPrefixes[i] : 0;
    if (prefix != 0) return file.substr(prefix);
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

std::string OutputName(const TGatheredFiles& gathered, std::size_t i, std::string_view suffix) {
    std::string name = PlaceInTheSet(gathered, i);
    const std::size_t lastPart = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > lastPart) name.erase(dot);
    return name + std::string(suffix);
}

std::vector<std::string> OutputPaths(const TGatheredFiles& gathered, const std::string& folder,
                                     std::string_view suffix) {
    const std::string start = folder.ends_with('/') ? folder : folder + "/";
    std::vector<std::string> paths;
    paths.reserve(gathered.Files.size());
    for (std::size_t i = 0; i < gathered.Files.size(); ++i) {
        paths.push_back(start + OutputName(gathered, i, suffix));
    }
    return paths;
}

std::optional<TOutputClash> FirstOutputClash(const std::vector<std::string>& paths) {
    std::unordered_map<std::string_view, std::size_t> firstWith;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto [at, isNew] = firstWith.try_emplace(paths[i], i);
        if (!isNew) return TOutputClash{at->second, i};
    }
    return std::nullopt;
}

}  // namespace tintora::cli
