// A file written atomically: nothing at its name until it is whole, no
// temporary left by a failure, a refusal or a stopping signal, and an
// existing file kept unless replacing is allowed.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/fixture_files.h"

namespace tintora {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AtomicFile, NothingAtTheNameUntilCommittedAndThenTheWholeFile) {
    test_files::TempFolder folder;
    const std::string path = (folder.Path() / "out.png").string();
    {
        TAtomicFile file(path, TReplace::Never);
        file.Write("half", 4);
        // One hidden temporary beside the final name, in the same folder.
        const std::vector<std::string> during = Names(folder.Path());
        ASSERT_EQ(during.size(), 1u);
        EXPECT_EQ(during[0].rfind(".out.png.", 0), 0u) << during[0];
        EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), folder.Path());
        file.Write(" and the rest", 13);
        file.Commit();
    }
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.png"});
    EXPECT_EQ(Read(path), "half and the rest");
}

TEST(AtomicFile, AFailureOnTheWayLeavesNothing) {
    test_files::TempFolder folder;
    const std::string path = (folder.Path() / "out.png").string();
    try {
        TAtomicFile file(path, TReplace::Never);
        file.Write("half", 4);
        throw std::runtime_error("the encoder gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
    // A folder that is not there is named in the error.
    const std::string nowhere = (folder.Path() / "none" / "out.png").string();
    try {
        TAtomicFile file(nowhere, TReplace::Never);
        ADD_FAILURE() << "created in a missing folder";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), nowhere + ": No such file or directory");
    }
}

TEST(AtomicFile, AnExistingFileIsKeptUnlessReplacingIsAllowed) {
    test_files::TempFolder folder;
    const std::string path = folder.Write("out.png", "the user's");
    {
        TAtomicFile file(path, TReplace::Never);
        file.Write("ours", 4);
        EXPECT_THROW(file.Commit(), EFileExists);
    }
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.png"});
    EXPECT_EQ(Read(path), "the user's");
    TAtomicFile file(path, TReplace::Allowed);
    file.Write("ours", 4);
    file.Commit();
    EXPECT_EQ(Read(path), "ours");
}

// Two writers of one name at once each have a temporary of their own; the
// first to commit has the name, and the second never writes over it.
TEST(AtomicFile, TwoWritersOfOneNameNeverShareATemporary) {
    test_files::TempFolder folder;
    const std::string path = (folder.Path() / "out.png").string();
    TAtomicFile first(path, TReplace::Never);
    TAtomicFile second(path, TReplace::Never);
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    first.Write("first", 5);
    second.Write("second", 6);
    first.Commit();
    EXPECT_THROW(second.Commit(), EFileExists);
    EXPECT_EQ(Read(path), "first");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.png"});
}

// A child process writes half a file and is then stopped by a signal.
struct TStopCase {
    int Signal;
    bool IgnoredBefore;  // as nohup leaves SIGHUP
};

TEST(AtomicFile, AStoppingSignalTakesTheTemporariesWithTheProcess) {
    const TStopCase cases[] = {
        {SIGTERM, false}, {SIGINT, false}, {SIGPIPE, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const TStopCase& c : cases) {
        test_files::TempFolder folder;
        const std::string path = (folder.Path() / "out.png").string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.IgnoredBefore) ::signal(c.Signal, SIG_IGN);
            RemoveTemporariesWhenStopped();
            TAtomicFile file(path, TReplace::Never);
            file.Write("half", 4);
            ::raise(c.Signal);
            // Only an ignored signal gets here; the file is finished as usual.
            file.Write(" and the rest", 13);
            file.Commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.IgnoredBefore) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.Signal;
            EXPECT_EQ(Read(path), "half and the rest");
        } else {
            // Ended by the signal itself, as without the sweep.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << c.Signal;
            EXPECT_TRUE(Names(folder.Path()).empty()) << c.Signal;
        }
    }
}

}  // namespace
}  // namespace tintora
