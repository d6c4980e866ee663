// Palette pictures counted by their indices against the same pictures
// counted from their maps: through the loading library, GIF first frames
// of every shape give the map's entries; and the tool's output, every
// shape of it, is byte for byte the same with --palette-indices on or off
// over the public suite's palette PNGs, palette GIFs and a broken file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"
#include "analysis/keyed_tally.h"
#include "load/picture_load.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/test_colours.h"
#include "tests/core/png_pixel_builder.h"
#include "tests/formats/format_fixtures.h"

namespace tintora::cli_test {
namespace {

using fixtures::TBytes;
using fixtures::TGifFrame;

TGifFrame Frame(int left, int top, int width, int height) {
    TGifFrame frame;
    frame.Left = left;
    frame.Top = top;
    frame.Width = width;
    frame.Height = height;
    for (int i = 0; i < width * height; ++i) {
        frame.Indices.push_back(static_cast<std::uint8_t>((i / 3 + i % 5) % 4));
    }
    return frame;
}

struct TGifCase {
    const char* Name;
    TBytes Bytes;
};

// First frames that cover the screen or not, run past it, lie outside it,
// come interlaced, leave pixels transparent, have palettes of their own
// whose entries repeat a colour, and frames after them that must not count.
std::vector<TGifCase> GifCases() {
    const std::vector<TPixel> palette = {kRed, kGreen, kBlue, kRed};
    std::vector<TGifCase> cases;
    cases.push_back({"whole screen", fixtures::GifBytes(7, 5, palette, {Frame(0, 0, 7, 5)})});
    cases.push_back({"inside the screen", fixtures::GifBytes(9, 8, palette, {Frame(2, 3, 4, 3)})});
    cases.push_back(
        {"past the screen's edges", fixtures::GifBytes(6, 5, palette, {Frame(3, 2, 9, 7)})});
    cases.push_back({"outside the screen", fixtures::GifBytes(4, 3, palette, {Frame(6, 1, 2, 2)})});
    TGifFrame interlaced = Frame(1, 2, 5, 19);
    interlaced.Interlaced = true;
    cases.push_back({"interlaced", fixtures::GifBytes(8, 23, palette, {interlaced})});
    TGifFrame transparent = Frame(1, 0, 5, 4);
    transparent.Control = true;
    transparent.TransparentIndex = 2;
    transparent.Disposal = 3;
    cases.push_back(
        {"transparent index, restored after", fixtures::GifBytes(6, 6, palette, {transparent})});
    TGifFrame local = Frame(0, 0, 5, 5);
    local.Palette = {kWhite, kBlack, kWhite, kGrey};
    cases.push_back({"local palette, later frames",
                     fixtures::GifBytes(5, 5, palette, {local, Frame(1, 1, 2, 2)})});
    return cases;
}

std::string Text(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

pngtest::PixelPng Png(int depth, int colourType, std::vector<std::vector<std::uint16_t>> samples) {
    pngtest::PixelPng png;
    png.Height = static_cast<std::uint32_t>(samples.size());
    png.Width = static_cast<std::uint32_t>(samples[0].size() / pngtest::ChannelsOf(colourType));
    png.Depth = depth;
    png.ColourType = colourType;
    png.Samples = std::move(samples);
    return png;
}

struct TCounted {
    load::TPictureLoad Load;
    std::vector<TColourCount> Entries;
    std::vector<TColourTotal> Totals;  // by alpha too, transparent left out
};

// Counted from the map, or from the indices when byIndex.
TCounted Count(const TBytes& bytes, bool byIndex) {
    TCounted counted;
    TIndexTally plain;
    TIndexTally keyed(TTallyKey::Rgba, true);
    load::TPictureRequest request;
    const auto load = [&](const load::TPictureSink& sink) {
        return load::LoadPictureBytes(bytes, "first.gif", {}, request, sink);
    };
    if (!byIndex) {
        counted.Load = load([&](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                                const std::function<void()>&) {
            counted.Entries = TallyColours(frame, 1);
            TKeyedTally tally(TTallyKey::Rgba);
            tally.AddMap(frame, TPixelTake{false, true});
            counted.Totals = tally.TakeEntries();
        });
        return counted;
    }
    const auto noMap = [](formats::TContentFormat, const TPixmap&, const TFrameArea&,
                          const std::function<void()>&) { ADD_FAILURE() << "a map was made"; };
    request.IndexSink = &plain;
    counted.Load = load(noMap);
    counted.Entries = plain.Entries();
    request.IndexSink = &keyed;
    EXPECT_TRUE(load(noMap).IndicesHandedOn);
    counted.Totals = keyed.Totals();
    return counted;
}

TEST(PaletteIndices, GifFirstFramesOfEveryShapeGiveTheirMapsEntries) {
    for (const TGifCase& c : GifCases()) {
        SCOPED_TRACE(c.Name);
        const TCounted map = Count(c.Bytes, false);
        const TCounted indices = Count(c.Bytes, true);
        ASSERT_EQ(map.Load.Record.Outcome, load::TLoadOutcome::Complete)
            << map.Load.Record.ErrorMessage;
        ASSERT_EQ(indices.Load.Record.Outcome, load::TLoadOutcome::Complete);
        EXPECT_TRUE(indices.Load.IndicesHandedOn);
        EXPECT_EQ(indices.Load.Frames, map.Load.Frames);
        EXPECT_EQ(indices.Entries, map.Entries);
        EXPECT_EQ(indices.Totals, map.Totals);
    }
}

// Every frame wanted keeps the map: the frames are counted by their changes.
TEST(PaletteIndices, EveryFrameOfAGifAndOtherKindsOfPictureKeepTheirMaps) {
    TIndexTally tally;
    load::TPictureRequest request;
    request.IndexSink = &tally;
    request.AllFrames = true;
    int maps = 0;
    const auto sink = [&maps](formats::TContentFormat, const TPixmap&, const TFrameArea&,
                              const std::function<void()>&) { ++maps; };
    const TBytes gif = GifCases().back().Bytes;
    EXPECT_FALSE(load::LoadPictureBytes(gif, "all.gif", {}, request, sink).IndicesHandedOn);
    EXPECT_EQ(maps, 2);
    request.AllFrames = false;
    const std::string rgb = Png(8, 2, {{1, 2, 3}}).File();
    const TBytes png(rgb.begin(), rgb.end());
    EXPECT_FALSE(load::LoadPictureBytes(png, "rgb.png", {}, request, sink).IndicesHandedOn);
    EXPECT_EQ(maps, 3);
}

// Every shape the tool writes a listing in, for one file, several and a
// merged set, with the options that change what is counted.
TEST(PaletteIndices, TheToolWritesTheSameWithOrWithoutThem) {
    TScratchDir dir;
    std::vector<std::string> files;
    const std::filesystem::path suite = std::filesystem::path(TINTORA_SUITES_DIR) / "pngsuite";
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        // Palette pictures, interlaced too (which keep their maps).
        if (name.size() > 5 && name[4] == '3' && entry.path().extension() == ".png") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 40u);
    for (const TGifCase& c : GifCases()) {
        files.push_back(dir.Write(std::string(c.Name) + ".gif", Text(c.Bytes)));
    }
    // An index beyond the palette: refused by name either way.
    pngtest::PixelPng beyond = Png(4, 3, {{0, 1, 0, 1}, {1, 1, 5, 0}});
    beyond.Plte = std::string(6, '\x40');
    files.push_back(dir.Write("beyond.png", beyond.File()));

    const std::vector<std::vector<std::string>> shapes = {
        {},
        {"--format", "csv"},
        {"--format", "json", "-j", "1"},
        {"--sort", "count", "--top", "3"},
        {"--top", "0"},
        {"--alpha"},
        {"--skip-transparent", "--format", "json"},
        {"--frames", "all", "--alpha", "--format", "csv"},
        {"--merge"},
        {"--merge", "--format", "json"},
        {"--merge", "--format", "svg", "--top", "5"},
        {"--merge", "--format", "gpl"},
        {"--merge", "--format", "npz"},
        {"--merge", "--alpha", "--skip-transparent", "--sort", "count"},
    };
    const auto compare = [](const std::vector<std::string>& args) {
        std::vector<std::string> off = {"analyze", "--palette-indices", "off"};
        off.insert(off.end(), args.begin(), args.end());
        std::vector<std::string> on = {"analyze"};
        on.insert(on.end(), args.begin(), args.end());
        const TCliRun byMap = RunCli(off);
        const TCliRun byIndex = RunCli(on);
        EXPECT_EQ(byIndex.ExitStatus, byMap.ExitStatus);
        EXPECT_EQ(byIndex.Out, byMap.Out);
        EXPECT_EQ(byIndex.Err, byMap.Err);
        return byMap;
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::PrintToString(shape));
        std::vector<std::string> args = shape;
        args.insert(args.end(), files.begin(), files.end());
        const TCliRun run = compare(args);
        EXPECT_EQ(run.ExitStatus, 5);
        EXPECT_NE(run.Err.find("has palette index 5, beyond the palette's 2 entries"),
                  std::string::npos)
            << run.Err;
    }
    // One picture: the window's text, the picture and the palette.
    for (const std::string& file : {files[0], files[7], files.end()[-2]}) {
        for (const auto& shape : std::vector<std::vector<std::string>>{
                 {}, {"--format", "svg"}, {"--format", "gpl", "--alpha"}}) {
            SCOPED_TRACE(file + " " + testing::PrintToString(shape));
            std::vector<std::string> args = shape;
            args.push_back(file);
            EXPECT_EQ(compare(args).ExitStatus, 0);
        }
    }
}

}  // namespace
}  // namespace tintora::cli_test
