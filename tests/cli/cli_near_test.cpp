// Near colours on the command line: groups (--group), names (--names) and
// palettes (palette -k) in every format, for single files, merged sets and
// merge's results alike, the same on every run and for every order of the
// files; what is refused, and why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/test_colours.h"
#include "tests/cli/xml_check.h"

namespace tintora::cli_test {
namespace {

// Five steps of red below (255, 0, 0): near enough to join red's group at radius 2, yet a colour
// of its own at radius 0, so the tests can tell grouping from plain counting.
constexpr TPixel kNearRed = 0xFFFA0000;  // 1.01 from red in OKLab × 100
constexpr TPixel kOrange = 0xFFFF8000;

// Takes `a` by value and extends that copy, so a shared option list such as `grouped` can be
// reused for several runs. The order is kept: options from `a` come first, then the options or
// files of `b`.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives each test its own pictures with known counts. The single picture has 16 pixels, so shares
// come out exact: 8 are 50 %, 3 are 18.75 %. Changing a pixel in SetUp changes the counts, shares,
// means and palettes spelled out in the tests below.
class CliNear : public testing::Test {
protected:
    void SetUp() override {
        // red ×6, near red ×2, blue ×3, white, orange
        picture_ = dir_.Write("one.bmp", Bmp24({{kRed, kRed, kRed, kNearRed},
                                               {kRed, kRed, kRed, kNearRed},
                                               {kBlue, kBlue, kBlue, kWhite},
                                               {kOrange, kOrange, kOrange, kOrange}}));
        // Three small pictures, 4 + 3 + 3 = 10 pixels, that overlap on purpose: near red is in the
        // first and second, grey in the first and third. Counts must therefore be added across
        // files before grouping; grouping each file alone and joining the results would not do.
        parts_ = {dir_.Write("a.bmp", Bmp24({{kRed, kNearRed}, {kGrey, kRed}})),
                  dir_.Write("b.bmp", Bmp24({{kBlue, kWhite, kNearRed}})),
                  dir_.Write("c.bmp", Bmp24({{kGrey, kGrey, 0xFF828282}}))};
    }
    // Runs a command and keeps its standard output as a file, so that a later command can read it
    // as a saved result. It returns a value, which rules out ASSERT: a failed run is reported, but
    // its output is still written and the test goes on. Commands meant to end with another status
    // cannot use it.
    std::string Saved(const std::string& name, const std::vector<std::string>& args) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        return dir_.Write(name, run.Out);
    }
    TScratchDir dir_;
    std::string picture_;
    std::vector<std::string> parts_;
};

// Checks the whole text, so order, rounding, singular and plural forms and spacing are all fixed
// by it.
TEST_F(CliNear, GroupsAsText) {
    const TCliRun run = RunCli({"analyze", "--group", "2", "--members", "--names", "css", picture_});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    // Groups come by pixels, 8, 4, 3, 1, which puts orange before blue. Red's mean is weighted by
    // count: (6 × 255 + 2 × 250) / 8 = 253.75, shown as 254, where an unweighted mean would be
    // 252.5. The name on a group's line belongs to its mean, hence red (0.20) there and red
    // (exact) on the leader's own line below.
    EXPECT_EQ(run.Out,
              "Numer of distinct colours: 5\n"
              "Groups: 4 (oklab within 2, leader)\n"
              "\n"
              "(255, 0, 0): 8 pixels, 50.00 %, 2 colours, mean (254, 0, 0)  red (0.20)\n"
              "  (255, 0, 0): 6  red (exact)\n"
              "  (250, 0, 0): 2  red (1.01)\n"
              "(255, 128, 0): 4 pixels, 25.00 %, 1 colour, mean (255, 128, 0)  darkorange (2.60)\n"
              "  (255, 128, 0): 4  darkorange (2.60)\n"
              "(0, 0, 255): 3 pixels, 18.75 %, 1 colour, mean (0, 0, 255)  blue (exact)\n"
              "  (0, 0, 255): 3  blue (exact)\n"
              "(255, 255, 255): 1 pixel, 6.25 %, 1 colour, mean (255, 255, 255)  white (exact)\n"
              "  (255, 255, 255): 1  white (exact)\n");
    EXPECT_EQ(run.Err, "");
    // A radius of 0 is the tally itself, most pixels first; --top keeps
    // the heading's count of all groups.
    const TCliRun none = RunCli({"analyze", "--group", "0", "--top", "2", picture_});
    // Near red no longer joins red, so red falls from 8 pixels to 6, and 6 / 16 is 37.50 %.
    EXPECT_EQ(none.Out,
              "Numer of distinct colours: 5\n"
              "Groups: 5 (oklab within 0, leader)\n"
              "\n"
              "(255, 0, 0): 6 pixels, 37.50 %, 1 colour, mean (255, 0, 0)\n"
              "(255, 128, 0): 4 pixels, 25.00 %, 1 colour, mean (255, 128, 0)\n");
    // Every way of writing 0 is written back as 0.
    for (const char* zero : {"-0", "0.0", "-0e5"}) {
        const TCliRun run = RunCli({"analyze", "--group", zero, "--format", "json", picture_});
        ASSERT_EQ(run.ExitStatus, 0) << zero << run.Err;
        // Searches the raw text because a parsed -0.0 compares equal to 0 and would hide a stray
        // sign. The comma in the pattern also rules out 0.0.
        EXPECT_NE(run.Out.find(R"("radius": 0,)"), std::string::npos) << zero << run.Out;
    }
}

// The grouping is the same four groups in each format; what differs is whether a format shows the
// leader or the mean, and whether members get rows of their own.
TEST_F(CliNear, GroupsInEveryFormat) {
    const std::vector<std::string> grouped = {"analyze", "--group", "2", "--metric", "ciede2000",
                                              "--members"};
    const TCliRun json = RunCli(Joined(grouped, {"--format", "json", picture_}));
    ASSERT_EQ(json.ExitStatus, 0) << json.Err;
    const auto object = nlohmann::json::parse(json.Out);
    // Compares parsed values, so spacing and the order of the keys play no part here.
    EXPECT_EQ(object["grouping"], nlohmann::json::parse(
                                      R"({"metric": "ciede2000", "radius": 2, "mode": "leader"})"));
    EXPECT_EQ(object["groups_count"], 4);
    EXPECT_EQ(object["groups"][0]["hex"], "#FF0000");
    EXPECT_EQ(object["groups"][0]["count"], 8);
    EXPECT_EQ(object["groups"][0]["members"].size(), 2u);
    EXPECT_EQ(object["groups"][0]["members"][1]["hex"], "#FA0000");

    const TCliRun csv = RunCli(Joined(grouped, {"--format", "csv", picture_}));
    // With --members the rows are colours, not groups: each carries its group's number and leader,
    // so the table can be gathered again by its first column.
    EXPECT_EQ(csv.Out.substr(0, csv.Out.find('\n')), "group,leader_hex,red,green,blue,hex,count");
    EXPECT_NE(csv.Out.find("\n1,#FF0000,250,0,0,#FA0000,2\n"), std::string::npos) << csv.Out;
    // Without --members a row is a group: number, leader, 8 pixels, share 0.500000, 2 colours,
    // then the mean (254, 0, 0). The pattern ends at a comma because more follows in the row.
    const TCliRun rows = RunCli({"analyze", "--group", "2", "--format", "csv", picture_});
    EXPECT_NE(rows.Out.find("\n1,255,0,0,#FF0000,8,0.500000,2,254,0,0,#FE0000,"),
              std::string::npos)
        << rows.Out;

    const TCliRun svg = RunCli({"analyze", "--group", "2", "--format", "svg", "--names", "x11", picture_});
    EXPECT_TRUE(IsWellFormedXml(svg.Out));
    EXPECT_NE(svg.Out.find("width=\"1000\""), std::string::npos);
    // The label carries the mean, #FE0000, not the leader #FF0000; ×2 is the number of colours in
    // the group and 8 their pixels.
    EXPECT_NE(svg.Out.find("#FE0000 ×2: 8 pixels, 50.00 %"), std::string::npos);
    EXPECT_NE(svg.Out.find("5 distinct colours in 4 groups (oklab within 2, leader)"),
              std::string::npos);

    // A palette entry is the group's mean as well, with numbers padded to three places. The name
    // line holds the path as given, so the expected text is built from picture_.
    const TCliRun gpl = RunCli({"analyze", "--group", "2", "--format", "gpl", "--top", "1", picture_});
    EXPECT_EQ(gpl.Out, "GIMP Palette\nName: " + picture_ +
                           "\nColumns: 16\n#\n254   0   0\t#FE0000 8 (2 colours)\n");
}

// The groups come from the colours and their counts alone: a merged set
// groups alike whatever the order of its files and the jobs, and merge's
// results group as the set they came from.
TEST_F(CliNear, SetsGroupAlikeHoweverTheyCame) {
    for (const char* mode : {"leader", "linkage"}) {
        const std::vector<std::string> grouped = {"--group", "2", "--mode", mode, "--members"};
        // Runs with the default number of jobs, while the reversed run below sets one job, so one
        // comparison covers both the order of the files and the jobs.
        const TCliRun whole = RunCli(Joined(Joined({"analyze", "--merge"}, grouped), parts_));
        ASSERT_EQ(whole.ExitStatus, 0) << whole.Err;
        const TCliRun reversed = RunCli(Joined(Joined({"analyze", "--merge", "-j", "1"}, grouped),
                                               {parts_[2], parts_[1], parts_[0]}));
        EXPECT_EQ(reversed.Out, whole.Out) << mode;
        // Splits the set into a JSON result and an npz result, so merge has to read both forms.
        // Near red then has one pixel in each, and grey is split between them too, so their counts
        // are only right once the two are added.
        const std::string first = Saved("first.json", {"analyze", "--merge", "--format", "json", parts_[0]});
        const std::string rest = Saved("rest.npz", {"analyze", "--merge", "--format", "npz",
                                                    parts_[1], parts_[2]});
        for (const char* format : {"text", "json", "svg", "csv"}) {
            const TCliRun a = RunCli(Joined(Joined({"analyze", "--merge", "--format", format}, grouped), parts_));
            // The results are given as first, then rest, which keeps the pictures in the order a,
            // b, c of the direct run. The outputs are compared byte for byte, so an order of files
            // shown in a format has to match.
            const TCliRun m = RunCli(Joined(Joined({"merge", "--format", format}, grouped), {first, rest}));
            ASSERT_EQ(m.ExitStatus, 0) << m.Err;
            EXPECT_EQ(m.Out, a.Out) << mode << " " << format;
        }
    }
}

// Linkage joins through neighbours, so a group can stretch far beyond the radius; leader measures
// from one colour and cannot. The same ramp under both modes shows the difference.
TEST_F(CliNear, LinkageNamesItsChains) {
    std::vector<TPixel> ramp;
    // Reds 0, 4, 8 up to 40 make 11 colours of one pixel each, neighbours exactly 4 apart. The
    // radius of 4 must include a distance of 4, or nothing would join.
    for (int r = 0; r <= 40; r += 4) ramp.push_back(MakePixel(static_cast<std::uint8_t>(r), 0, 0, 255));
    const std::string file = dir_.Write("ramp.bmp", Bmp24({ramp}));
    const TCliRun linkage =
        RunCli({"analyze", "--group", "4", "--metric", "rgb", "--mode", "linkage", file});
    ASSERT_EQ(linkage.ExitStatus, 0) << linkage.Err;
    EXPECT_NE(linkage.Out.find("Groups: 1 (rgb within 4, linkage)"), std::string::npos);
    // The last colour lies 40 from the leader at 0, and 40 is more than 2 × 4 = 8, so the group is
    // reported. It is only a warning: the status stays 0 and the listing is still written.
    EXPECT_EQ(linkage.Err, "tintora-cli: " + file +
                               ": warning: group 1 (led by #000000, 11 colours) is a chain: a "
                               "member lies 40.00 from its leader, more than twice the radius 4\n");
    const TCliRun leader = RunCli({"analyze", "--group", "4", "--metric", "rgb", file});
    // Each leader takes the next colour only: 0 with 4, 8 with 12, 16 with 20, 24 with 28, 32 with
    // 36, and 40 alone, which makes 6 groups.
    EXPECT_NE(leader.Out.find("Groups: 6 (rgb within 4, leader)"), std::string::npos);
    EXPECT_EQ(leader.Err, "");
}

// Looks for one telling fragment per format, twice for csv: the heading and a row. The distance
// has two decimals in text and gpl and four in csv and json, so near red reads 1.01 or 1.0111.
TEST_F(CliNear, NamesInEveryListingFormat) {
    const struct {
        const char* Format;
        const char* Expected;
    } cases[] = {
        {"text", "(250, 0, 0): 2  red (1.01)\n"},
        {"csv", "red,green,blue,hex,count,name,name_hex,name_distance,name_exact\n"},
        {"csv", "\n250,0,0,#FA0000,2,red,#FF0000,1.0111,false\n"},
        {"json", R"("hex": "#FF0000", "count": 6, "named": {"list": "css", "name": "red", "hex": "#FF0000", "distance": 0.0000, "exact": true}})"},
        {"gpl", "250   0   0\tred (1.01) #FA0000 2\n"},
        {"svg", ">red (exact)</text>"},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli({"analyze", "--names", "css", "--format", c.Format, picture_});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_NE(run.Out.find(c.Expected), std::string::npos) << c.Format << "\n" << run.Out;
    }
    // No xkcd name sits exactly on (255, 0, 0), so even the pure colour is listed with a distance
    // instead of (exact).
    const TCliRun xkcd = RunCli({"analyze", "--names", "xkcd", "--top", "1", picture_});
    EXPECT_EQ(xkcd.Out, "Numer of distinct colours: 5\n\n(255, 0, 0): 6  fire engine red (0.21)\n");
}

TEST_F(CliNear, Palettes) {
    // The first entry takes 6 red, 2 near red and 4 orange pixels, 12 of 16 or 75 %. A plain
    // average of their bytes would be about (254, 43, 0), so (255, 70, 0) must not be swapped for
    // one.
    const TCliRun text = RunCli({"palette", "-k", "3", picture_});
    ASSERT_EQ(text.ExitStatus, 0) << text.Err;
    // Red and orange are closer than blue and white: they share a colour.
    EXPECT_EQ(text.Out,
              "Palette of 3 colours for 5 distinct colours, 16 pixels; mean distance 5.23 "
              "(ΔE_OK × 100)\n\n"
              "(255, 70, 0): 12 pixels, 75.00 %\n"
              "(0, 0, 255): 3 pixels, 18.75 %\n"
              "(255, 255, 255): 1 pixel, 6.25 %\n");
    // Saved results give the palette of the set they came from.
    const std::string saved = Saved("set.json", Joined({"analyze", "--merge", "--format", "json"}, parts_));
    const TCliRun pictures = RunCli(Joined({"palette", "-k", "2", "--format", "json", "--names", "xkcd"}, parts_));
    const TCliRun results = RunCli({"palette", "-k", "2", "--format", "json", "--names", "xkcd", "--results", saved});
    ASSERT_EQ(pictures.ExitStatus, 0) << pictures.Err;
    ASSERT_EQ(results.ExitStatus, 0) << results.Err;
    // Equal output, list of files included, means that the saved result carries all that the
    // palette needs: the counts and the names of the three pictures.
    EXPECT_EQ(results.Out, pictures.Out);
    const auto object = nlohmann::json::parse(pictures.Out);
    EXPECT_EQ(object["palette"]["asked"], 2);
    EXPECT_EQ(object["colours"].size(), 2u);
    EXPECT_EQ(object["files"].size(), 3u);
    const TCliRun svg = RunCli({"palette", "-k", "3", "--format", "svg", picture_});
    EXPECT_TRUE(IsWellFormedXml(svg.Out));
    const TCliRun gpl = RunCli({"palette", "-k", "1", "--format", "gpl", picture_});
    // Skips the heading, which holds the picture's path, and compares from the lone # on. With one
    // colour asked, all 16 pixels fall to it.
    EXPECT_EQ(gpl.Out.substr(gpl.Out.find("#\n")), "#\n212 101 110\t#D4656E 16\n");
}

// A palette over files of which one fails is the palette of the others,
// the failure named and recorded; a folder of no pictures is no palette.
TEST_F(CliNear, PaletteFailuresAndEmptySets) {
    const std::string broken = dir_.Write("broken.bmp", "BM not a bitmap");
    const TCliRun run = RunCli({"palette", "--format", "json", picture_, broken});
    EXPECT_EQ(run.ExitStatus, 3);  // the reader's question, refused
    EXPECT_NE(run.Err.find(broken), std::string::npos);
    const auto object = nlohmann::json::parse(run.Out);
    EXPECT_EQ(object["failed"][0]["file"], broken);
    // The five colours are those of picture_ alone: the broken file adds nothing, and the JSON
    // stays whole although the status is not 0.
    EXPECT_EQ(object["distinct_colours"], 5);
    // Results that record only a failure: it is said, as merge says it,
    // rather than a silent status.
    const TCliRun failedOnly = RunCli({"analyze", "--merge", "--format", "json", broken});
    ASSERT_EQ(failedOnly.ExitStatus, 3) << failedOnly.Err;
    const std::string saved = dir_.Write("failed.json", failedOnly.Out);
    const TCliRun fromResults = RunCli({"palette", "--results", saved});
    // The status comes from the failure recorded in the result, since the result file itself is
    // read without trouble.
    EXPECT_EQ(fromResults.ExitStatus, 3);
    EXPECT_EQ(fromResults.Err, "tintora-cli: 1 file was not counted (recorded in the results)\n");
    TScratchDir empty;
    // An empty folder is a failure with a status of its own, 6. With --allow-empty it gives a
    // palette of no colours, whose mean distance is written as 0.00 although there are no pixels
    // to divide by.
    EXPECT_EQ(RunCli({"palette", "-r", empty.Path().string()}).ExitStatus, 6);
    const TCliRun allowed = RunCli({"palette", "--allow-empty", "-r", empty.Path().string()});
    EXPECT_EQ(allowed.ExitStatus, 0);
    EXPECT_EQ(allowed.Out,
              "Palette of 0 colours for 0 distinct colours, 0 pixels; mean distance 0.00 "
              "(ΔE_OK × 100)\n\n");
}

// Status 2 stands for a command line that is refused, 5 for an input whose contents do not suit
// the command. The four files saved first are good output of their own commands, and are refused
// only as input to merge or palette.
TEST_F(CliNear, RefusedCombinations) {
    const std::string grouped = Saved("grouped.json", {"analyze", "--group", "2", "--format", "json", picture_});
    const std::string named = Saved("named.json", {"analyze", "--names", "css", "--format", "json", picture_});
    const std::string palette = Saved("palette.json", {"palette", "--format", "json", picture_});
    const std::string deep = Saved("deep.json", {"analyze", "--depth", "16", "--format", "json", picture_});
    const struct {
        std::vector<std::string> Args;
        // Options are judged before inputs: merge with --names and npz over the grouped result
        // gives 2, though that same file alone gives 5.
        int Status;
        // Holds a bare pointer. One row points into picture_, which is a member of the fixture and
        // so outlives the table.
        const char* Says;
    } cases[] = {
        {{"analyze", "--metric", "rgb", picture_}, 2, "--metric applies to --group"},
        {{"analyze", "--members", picture_}, 2, "--members applies to --group"},
        {{"analyze", "--group", "-1", picture_}, 2, "from 0 to 1000"},
        {{"analyze", "--group", "2,5", picture_}, 2, "from 0 to 1000"},
        {{"analyze", "--group", "nan", picture_}, 2, "from 0 to 1000"},
        {{"analyze", "--group", "2", "--alpha", picture_}, 2, "does not take --alpha"},
        {{"analyze", "--group", "2", "--sort", "count", picture_}, 2, "--sort does not apply"},
        {{"analyze", "--group", "2", "--depth", "16", picture_}, 2, "does not take --depth 16"},
        {{"analyze", "--names", "css", "--depth", "16", picture_}, 2, "does not take --depth 16"},
        {{"analyze", "--names", "css", "--format", "matrix", picture_}, 2, "--format matrix"},
        {{"analyze", "--names", "pantone", picture_}, 2, "--names"},
        {{"analyze", "--group", "2", "--merge", "--format", "npz", picture_}, 2, "npz"},
        {{"merge", "--names", "css", "--format", "npz", grouped}, 2, "npz"},
        {{"palette", "-k", "0", picture_}, 2, "from 1 to 256"},
        {{"palette", "-k", "257", picture_}, 2, "from 1 to 256"},
        {{"palette", "--results", "-r", dir_.Path().string()}, 2, "--results"},
        {{"palette", "--format", "npz", picture_}, 2, "--format"},
        {{"merge", grouped}, 5, "\"grouping\" is no member of a result"},
        {{"merge", named}, 5, "\"named\" is no member of a result"},
        {{"merge", palette}, 5, "\"palette\" is no member of a result"},
        {{"palette", "--results", picture_}, 5, picture_.c_str()},
        {{"merge", "--group", "2", deep}, 5, "16-bit colours"},
        {{"palette", "--results", deep}, 5, "a palette is chosen from 8-bit colours"},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitStatus, c.Status) << testing::PrintToString(c.Args) << run.Err;
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << testing::PrintToString(c.Args) << run.Err;
        // A refused command leaves standard output empty, so a redirected file never holds half a
        // result.
        EXPECT_EQ(run.Out, "") << testing::PrintToString(c.Args);
    }
}

}  // namespace
}  // namespace tintora::cli_test
