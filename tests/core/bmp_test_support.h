#pragma once
// Bitmap files built byte by byte inside the tests, and an importer wired to
// record everything it reports.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "importer/image_importer.h"
#include "tests/fixture_files.h"

namespace tintora::bmptest {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void AppendU32(Bytes& b, std::uint32_t v) { PutU32(b, b.size(), v); }

// A bitmap described field by field; unset sizes and offsets are worked out
// so that the file is consistent.
struct BmpRecipe {
    std::uint16_t Type = 0x4D42;
    std::uint32_t HeaderSize = 40;
    std::int32_t Width = 1;
    std::int32_t Height = 1;
    std::uint16_t Planes = 1;
    std::uint16_t BitCount = 24;
    std::uint32_t Compression = 0;
    std::optional<std::uint32_t> SizeImage;  // default: size of Pixels
    std::int32_t XPels = 2835;
    std::int32_t YPels = 2835;
    std::uint32_t ClrUsed = 0;
    std::uint32_t ClrImportant = 0;
    // Red, green, blue (and alpha) masks: inside a header longer than 40
    // bytes, else written as 12 bytes behind it.
    std::vector<std::uint32_t> Masks;
    Bytes Palette;  // raw colour-table bytes
    Bytes Pixels;   // the stored lines, already padded
    std::optional<std::uint32_t> OffBits;
    std::optional<std::uint32_t> FileSize;
};

inline Bytes BuildBmp(const BmpRecipe& recipe) {
    Bytes b;
    PutU16(b, 0, recipe.Type);
    if (recipe.HeaderSize == 12) {
        PutU32(b, 14, 12);
        PutU16(b, 18, static_cast<std::uint16_t>(recipe.Width));
        PutU16(b, 20, static_cast<std::uint16_t>(recipe.Height));
        PutU16(b, 22, recipe.Planes);
        PutU16(b, 24, recipe.BitCount);
    } else {
        b.resize(14 + recipe.HeaderSize, 0);
        PutU32(b, 14, recipe.HeaderSize);
        PutU32(b, 18, static_cast<std::uint32_t>(recipe.Width));
        PutU32(b, 22, static_cast<std::uint32_t>(recipe.Height));
        PutU16(b, 26, recipe.Planes);
        PutU16(b, 28, recipe.BitCount);
        PutU32(b, 30, recipe.Compression);
        PutU32(b, 34, recipe.SizeImage.value_or(static_cast<std::uint32_t>(recipe.Pixels.size())));
        PutU32(b, 38, static_cast<std::uint32_t>(recipe.XPels));
        PutU32(b, 42, static_cast<std::uint32_t>(recipe.YPels));
        PutU32(b, 46, recipe.ClrUsed);
        PutU32(b, 50, recipe.ClrImportant);
        if (recipe.HeaderSize > 40) {
            for (std::size_t i = 0; i < recipe.Masks.size() && 54 + 4 * i + 4 <= b.size(); ++i) {
                PutU32(b, 54 + 4 * i, recipe.Masks[i]);
            }
        }
        b.resize(14 + recipe.HeaderSize);
    }
    b.insert(b.end(), recipe.Palette.begin(), recipe.Palette.end());
    if (recipe.HeaderSize <= 40) {
        for (std::size_t i = 0; i < recipe.Masks.size() && i < 3; ++i)
            AppendU32(b, recipe.Masks[i]);
    }
    const std::uint32_t offBits = recipe.OffBits.value_or(static_cast<std::uint32_t>(b.size()));
    if (b.size() < offBits) b.resize(offBits, 0);
    b.resize(offBits);
    b.insert(b.end(), recipe.Pixels.begin(), recipe.Pixels.end());
    PutU32(b, 2, recipe.FileSize.value_or(static_cast<std::uint32_t>(b.size())));
    PutU32(b, 10, offBits);
    return b;
}

// Colour-table bytes from 0xRRGGBB values.
inline Bytes QuadPalette(std::initializer_list<std::uint32_t> rgbs) {
    Bytes out;
    for (std::uint32_t rgb : rgbs) {
        out.push_back(static_cast<std::uint8_t>(rgb));
        out.push_back(static_cast<std::uint8_t>(rgb >> 8));
        out.push_back(static_cast<std::uint8_t>(rgb >> 16));
        out.push_back(0);
    }
    return out;
}

// One private folder per test process (ctest runs several at once), removed
// with its files when the process ends, whether the tests passed or not.
inline std::string WriteTempFile(const Bytes& bytes, const std::string& name = "fixture.bmp") {
    static const test_files::TempFolder folder("tintora-bmp");
    return folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

struct Question {
    std::string Message;
    bool CanTryProceed;
    std::string CodePos;
};

// An importer that logs and records every question; `answer` decides.
struct Recorder {
    TSelvaneImageImporter Importer;
    std::vector<Question> Questions;
    std::vector<std::pair<std::string, bool>> LogLines;
    std::function<bool(const Question&)> Answer = [](const Question&) { return true; };

    Recorder() {
        Importer.DoLog = true;
        Importer.OnLogItem = [this](const std::string& line, bool em) {
            LogLines.emplace_back(line, em);
        };
        Importer.OnError = [this](const std::string& message, bool canTry, bool& proceed,
                                  const std::string& codePos) {
            Questions.push_back({message, canTry, codePos});
            proceed = Answer(Questions.back());
        };
    }
    void AnswerAll(bool yes) {
        Answer = [yes](const Question&) { return yes; };
    }
    void Load(const Bytes& bytes) { Importer.LoadImage(WriteTempFile(bytes), iftBMP); }
    std::vector<std::string> ParamKeys() const {
        std::vector<std::string> keys;
        for (const TKeyValSIR& p : Importer.ParamData) keys.push_back(p.Key);
        return keys;
    }
    const TKeyValSIR* Param(const std::string& key) const {
        for (const TKeyValSIR& p : Importer.ParamData) {
            if (p.Key == key) return &p;
        }
        return nullptr;
    }
    const TPixmap& Image() const { return *Importer.Image; }
};

}  // namespace tintora::bmptest
