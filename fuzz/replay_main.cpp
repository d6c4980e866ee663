// Runs a fuzz target's entry point over files and folders (recursively), so
// the seed corpus and the kept crashers are replayed by the ordinary build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Each path given is read whole into memory and passed to whichever target is linked in; a
// target's finding aborts the process there, so the exit status reports unreadable files or an
// empty run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int ReplayFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                if (!entry.is_regular_file()) continue;
                failures += ReplayFile(entry.path());
                ++replayed;
            }
        } else {
            // A missing path also lands here, so a mistyped name counts as a failure.
            failures += ReplayFile(root);
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    // An empty folder replays 0 inputs and exits 1, so a lost corpus cannot pass.
    return failures == 0 && replayed > 0 ? 0 : 1;
}
