// Loading a 12-megapixel 24-bit bitmap (4000 x 3000) against tallying the
// colours of the same picture: the load should cost a small fraction of the
// analysis that follows it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/colour_tally.h"
#include "importer/image_importer.h"
#include "platform/byte_file.h"

namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A photo-like picture: smooth gradients with a little noise, so that it
// holds a few hundred thousand distinct colours.
const std::string& TwelveMegapixelFile() {
    static const std::string path = [] {
        const std::uint32_t rowBytes = kWidth * 3;  // a multiple of 4 already
        const std::uint32_t imageSize = rowBytes * kHeight;
        std::vector<std::uint8_t> bytes(54 + imageSize, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        PutU32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
        PutU32(bytes, 10, 54);
        PutU32(bytes, 14, 40);
        PutU32(bytes, 18, kWidth);
        PutU32(bytes, 22, kHeight);
        bytes[26] = 1;
        bytes[28] = 24;
        PutU32(bytes, 34, imageSize);
        PutU32(bytes, 38, 2835);
        PutU32(bytes, 42, 2835);
        std::uint32_t noise = 12345;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            std::uint8_t* line = bytes.data() + 54 + static_cast<std::size_t>(y) * rowBytes;
            for (std::int32_t x = 0; x < kWidth; ++x) {
                noise = noise * 1103515245u + 12345u;
                line[3 * x] = static_cast<std::uint8_t>(x * 255 / kWidth + ((noise >> 16) & 3));
                line[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                line[3 * x + 2] = static_cast<std::uint8_t>((x + y) * 127 / (kWidth + kHeight));
            }
        }
        const std::string file =
            (std::filesystem::temp_directory_path() / "tintora_bench_12mp.bmp").string();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

void BM_LoadBmp24_12Megapixels(benchmark::State& state) {
    const std::string& path = TwelveMegapixelFile();
    for (auto _ : state) {
        tintora::TSelvaneImageImporter importer;
        importer.LoadImage(path);
        benchmark::DoNotOptimize(importer.Image->data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LoadBmp24_12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TallyColours_12Megapixels(benchmark::State& state) {
    tintora::TSelvaneImageImporter importer;
    importer.LoadImage(TwelveMegapixelFile());
    std::size_t distinct = 0;
    for (auto _ : state) {
        const auto tally = tintora::TallyColours(*importer.Image);
        distinct = tally.size();
        benchmark::DoNotOptimize(distinct);
    }
    state.counters["distinct"] = static_cast<double>(distinct);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_TallyColours_12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole analysis as the window does it: the tally and its memo text.
void BM_AnalysisWithText_12Megapixels(benchmark::State& state) {
    tintora::TSelvaneImageImporter importer;
    importer.LoadImage(TwelveMegapixelFile());
    for (auto _ : state) {
        const std::string text = tintora::AnalysisText(tintora::TallyColours(*importer.Image));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_AnalysisWithText_12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of a load that do not depend on the decoder: sizing the
// zero-filled map, and reading the file's lines with one seek and one read
// each.
void BM_SizeZeroFilledMap_12Megapixels(benchmark::State& state) {
    for (auto _ : state) {
        tintora::TPixmap map;
        tintora::SetPixmapSize(kHeight, kWidth, map);
        benchmark::DoNotOptimize(map.data());
    }
}
BENCHMARK(BM_SizeZeroFilledMap_12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLines_12Megapixels(benchmark::State& state) {
    std::vector<std::uint8_t> line(kWidth * 3);
    for (auto _ : state) {
        tintora::TByteFile file(TwelveMegapixelFile());
        for (std::int32_t y = 0; y < kHeight; ++y) {
            file.Seek(54 + static_cast<std::int64_t>(y) * kWidth * 3);
            file.BlockRead(line.data(), line.size());
        }
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_ReadLines_12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
