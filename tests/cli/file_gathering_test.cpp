// Gathering a run's files: the folder walk (content decides, byte-wise
// path order, links to files followed and to folders not, problems kept),
// the names of a list, and the signatures that tell a picture.
#include "cli/datasets/file_gathering.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/commands/exit_codes.h"
#include "cli/datasets/picture_content.h"
#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;
using cli::TGatheredFiles;

bool IsPicture(const unsigned char* bytes, std::size_t size) {
    return cli::IsPictureContent(bytes, size);
}

std::vector<std::string> ProblemPaths(const TGatheredFiles& gathered) {
    std::vector<std::string> paths;
    for (const cli::TGatherProblem& p : gathered.Problems) {
        EXPECT_EQ(p.Status, cli::kExitUnreadable) << p.Path;
        EXPECT_FALSE(p.Message.empty()) << p.Path;
        paths.push_back(p.Path);
    }
    return paths;
}

// A tree with odd names, files that are no pictures, and every kind of link.
class FolderWalk : public testing::Test {
protected:
    void SetUp() override {
        const std::string bmp = Bmp24({{kRed}});
        const std::string png = Png24({{kRed}});
        fs::create_directories(dir_.Path() / "a");
        fs::create_directories(dir_.Path() / "deep/er/still");
        dir_.Write("a.png", png);
        dir_.Write("a/b.bmp", bmp);
        dir_.Write("with space.bmp", bmp);
        dir_.Write("new\nline.bmp", bmp);
        dir_.Write("\xff\xfe latin.bmp", bmp);
        dir_.Write("-dash.bmp", bmp);
        dir_.Write("deep/er/still/icon",
                   "#define icon_width 1\n#define icon_height 1\n"
                   "static char icon_bits[] = { 0x01 };\n");
        dir_.Write("renamed.txt", png);  // the content decides, not the name
        dir_.Write("notes.bmp", "not a bitmap at all");
        dir_.Write("header.h", "#define VERSION 2\n");
        dir_.Write("empty.png", "");
        fs::create_symlink(dir_.Path() / "a.png", dir_.Path() / "link-to-file");
        fs::create_symlink(dir_.Path() / "a", dir_.Path() / "link-to-folder");
        fs::create_symlink(dir_.Path() / "loop", dir_.Path() / "loop");
        fs::create_symlink(dir_.Path() / "gone.png", dir_.Path() / "dangling");
        ::mkfifo((dir_.Path() / "fifo").c_str(), 0600);
    }
    std::string In(const std::string& name) const { return (dir_.Path() / name).string(); }
    TScratchDir dir_;
};

TEST_F(FolderWalk, TakesThePicturesByContentInBytewisePathOrder) {
    TGatheredFiles gathered;
    cli::WalkFolder(dir_.Path().string(), IsPicture, gathered);
    // "a.png" before "a/b.bmp": '.' is below '/', which a walk folder by
    // folder would not give.
    // link-to-file leads to a.png, which is taken once, under its own name.
    EXPECT_EQ(gathered.Files, (std::vector<std::string>{
                                  In("-dash.bmp"), In("a.png"), In("a/b.bmp"),
                                  In("deep/er/still/icon"), In("new\nline.bmp"), In("renamed.txt"),
                                  In("with space.bmp"), In("\xff\xfe latin.bmp")}));
    // A link that leads nowhere (or to itself) is named; the pipe, the
    // folder link and the files of other content are passed over.
    EXPECT_EQ(ProblemPaths(gathered), (std::vector<std::string>{In("dangling"), In("loop")}));
}

TEST_F(FolderWalk, TwoWalksAgreeWithOrWithoutATrailingSlash) {
    TGatheredFiles first;
    TGatheredFiles second;
    cli::WalkFolder(dir_.Path().string(), IsPicture, first);
    cli::WalkFolder(dir_.Path().string() + "/", IsPicture, second);
    EXPECT_EQ(first.Files, second.Files);
}

TEST(FolderWalkProblems, AFolderThatCannotBeOpenedIsNamedAndTheRestWalked) {
    TScratchDir dir;
    dir.Write("kept.bmp", Bmp24({{kRed}}));
    // Folders nested past the longest path the system opens: unreadable
    // even for root, whom file modes do not stop.
    const std::string name(200, 'd');
    int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string deepest = dir.Path().string();
    for (int level = 0; level < 24; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        deepest += "/" + name;
    }
    ::close(fd);
    TGatheredFiles gathered;
    cli::WalkFolder(dir.Path().string(), IsPicture, gathered);
    EXPECT_EQ(gathered.Files, std::vector<std::string>{(dir.Path() / "kept.bmp").string()});
    ASSERT_EQ(gathered.Problems.size(), 1u);
    EXPECT_EQ(gathered.Problems[0].Status, cli::kExitUnreadable);
    EXPECT_NE(gathered.Problems[0].Message.find("Cannot read folder"), std::string::npos);
    // The folder object cannot remove paths this long; rm works level by level.
    EXPECT_EQ(std::system(("rm -rf '" + dir.Path().string() + "/" + name + "'").c_str()), 0);
}

TEST(FolderWalkProblems, AMissingFolderIsAProblem) {
    TGatheredFiles gathered;
    cli::WalkFolder("/nonexistent/tintora", IsPicture, gathered);
    EXPECT_TRUE(gathered.Files.empty());
    EXPECT_EQ(ProblemPaths(gathered), std::vector<std::string>{"/nonexistent/tintora"});
}

struct TListCase {
    const char* name;
    std::string text;
    bool nul;
    std::vector<std::string> names;
};

TEST(FileList, NamesSplitByLineOrNulWithEmptyOnesPassedOver) {
    const TListCase cases[] = {
        {"Lines", "a.png\nb c.bmp\n", false, {"a.png", "b c.bmp"}},
        {"NoLastLineEnd", "a.png\nb.bmp", false, {"a.png", "b.bmp"}},
        {"EmptyLines", "\n\na.png\n\n\nb.bmp\n\n", false, {"a.png", "b.bmp"}},
        {"BlanksAreKept", " a.png \n", false, {" a.png "}},
        {"Nul",
         std::string("new\nline.png\0-dash.bmp\0", 24),
         true,
         {"new\nline.png", "-dash.bmp"}},
        {"NulEmptyNames", std::string("\0\0a\0\0", 5), true, {"a"}},
        {"Empty", "", false, {}},
    };
    for (const TListCase& c : cases) {
        EXPECT_EQ(cli::SplitFileList(c.text, c.nul), c.names) << c.name;
    }
}

// Links to files are followed, so a folder of links is a dataset; a file
// reached under several paths is counted once, under the first in order.
TEST(FolderLinks, EachFileOnceUnderItsFirstPath) {
    TScratchDir dir;
    const std::string bmp = Bmp24({{kRed}});
    fs::create_directories(dir.Path() / "set");
    dir.Write("outside.bmp", bmp);
    dir.Write("set/one.bmp", bmp);
    fs::create_symlink(dir.Path() / "set/one.bmp", dir.Path() / "set/link-in");
    fs::create_symlink(dir.Path() / "outside.bmp", dir.Path() / "set/link-out");
    fs::create_symlink(dir.Path() / "outside.bmp", dir.Path() / "set/z-second-link");
    TGatheredFiles gathered;
    cli::WalkFolder((dir.Path() / "set").string(), IsPicture, gathered);
    const std::string set = (dir.Path() / "set").string();
    EXPECT_EQ(gathered.Files, (std::vector<std::string>{set + "/link-in", set + "/link-out"}));
    EXPECT_TRUE(gathered.Problems.empty());
}

TEST(FileList, AListThatCannotBeReadRaises) {
    EXPECT_THROW(cli::ReadFileList("/nonexistent/list"), std::exception);
}

}  // namespace
}  // namespace tintora::cli_test
