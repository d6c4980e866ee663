#pragma once
// Builds PNG files chunk by chunk in memory and runs the importer over them,
// recording the log, the questions and how the load ended.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "importer/image_importer.h"
#include "platform/exceptions.h"
#include "tests/fixture_files.h"

namespace tintora::pngtest {

inline std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) s.push_back(static_cast<char>(v));
    return s;
}

inline const std::string PngSignatureBytes = Bytes({137, 80, 78, 71, 13, 10, 26, 10});

// The CRC is never checked by the reader, so the builder writes zeros.
class PngBuilder {
public:
    explicit PngBuilder(bool withSignature = true) {
        if (withSignature) bytes_ = PngSignatureBytes;
    }
    PngBuilder& Chunk(const std::string& type, const std::string& data) {
        return ChunkDeclaring(static_cast<std::uint32_t>(data.size()), type, data);
    }
    // A chunk whose length field says something other than its data size.
    PngBuilder& ChunkDeclaring(std::uint32_t length, const std::string& type,
                               const std::string& data) {
        bytes_ += Be32(length) + type + data + std::string(4, '\0');
        return *this;
    }
    PngBuilder& Ihdr(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                     int compression = 0, int filter = 0, int interlace = 0) {
        return Chunk("IHDR", Be32(width) + Be32(height) +
                                 Bytes({depth, colourType, compression, filter, interlace}));
    }
    PngBuilder& Raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    PngBuilder& End() { return Chunk("IEND", ""); }
    const std::string& Str() const { return bytes_; }

private:
    std::string bytes_;
};

struct Question {
    std::string Message;
    std::string CodePos;
    bool CanProceed;
};

enum class Outcome { Complete, Aborted };

// A file in a temporary folder of its own, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& bytes)
        : folder_("tintora-png"), path_(folder_.Write("fixture.png", bytes)) {}
    const std::string& Path() const { return path_; }

private:
    test_files::TempFolder folder_;
    std::string path_;
};

// One importer, kept across loads like the window's, with a recording owner.
class PngRun {
public:
    PngRun() {
        importer.DoLog = true;
        importer.OnLogItem = [this](const std::string& line, bool em) {
            log.emplace_back(line, em);
        };
        importer.OnError = [this](const std::string& message, bool canProceed, bool& proceed,
                                  const std::string& codePos) {
            questions.push_back({message, codePos, canProceed});
            proceed = answer(questions.back());
        };
    }

    Outcome LoadFile(const std::string& path) {
        log.clear();
        questions.clear();
        try {
            importer.LoadImage(path, iftPNG);
        } catch (const EAbort&) {
            return Outcome::Aborted;
        }
        return Outcome::Complete;
    }
    Outcome Load(const std::string& bytes) {
        TempFile file(bytes);
        return LoadFile(file.Path());
    }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& [text, em] : log) texts.push_back(text);
        return texts;
    }
    std::vector<std::string> QuestionTexts() const {
        std::vector<std::string> texts;
        for (const auto& q : questions) texts.push_back(q.Message);
        return texts;
    }
    bool Logged(const std::string& line) const {
        for (const auto& [text, em] : log)
            if (text == line) return true;
        return false;
    }
    int CountLogged(const std::string& line) const {
        int n = 0;
        for (const auto& [text, em] : log) n += text == line;
        return n;
    }
    // The flag of the first line equal to line; fails the test when absent.
    bool EmOf(const std::string& line) const {
        for (const auto& [text, em] : log)
            if (text == line) return em;
        ADD_FAILURE() << "not logged: " << line;
        return false;
    }
    // Types of the chunks the walk logged, in order, from their "(Str)" lines.
    std::vector<std::string> ChunkTypesLogged() const {
        const std::string prefix = "    Chunk Type (Str): ";
        std::vector<std::string> types;
        for (const auto& [text, em] : log)
            if (text.rfind(prefix, 0) == 0) types.push_back(text.substr(prefix.size()));
        return types;
    }
    const TKeyValSIR* Param(const std::string& key, int occurrence = 0) const {
        for (const auto& p : importer.ParamData)
            if (p.Key == key && occurrence-- == 0) return &p;
        return nullptr;
    }
    std::vector<std::string> ParamKeys() const {
        std::vector<std::string> keys;
        for (const auto& p : importer.ParamData) keys.push_back(p.Key);
        return keys;
    }

    TSelvaneImageImporter importer;
    std::vector<std::pair<std::string, bool>> log;
    std::vector<Question> questions;
    std::function<bool(const Question&)> answer = [](const Question&) { return true; };
};

inline constexpr const char* ChunkPos = "LoadPNG.ReadChunk";

}  // namespace tintora::pngtest
