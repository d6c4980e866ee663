#pragma once
// Text handed to a sink in pieces of about 64 KiB as it is made, so that a
// long picture or listing is never held whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/analysis_text.h"

namespace tintora::cli {

class TChunkedText {
public:
    explicit TChunkedText(const TTextSink& sink) : sink_(sink) {}
    ~TChunkedText() { Flush(); }
    TChunkedText(const TChunkedText&) = delete;
    TChunkedText& operator=(const TChunkedText&) = delete;

    TChunkedText& operator<<(const std::string& text) {
        text_ += text;
        if (text_.size() >= kPiece) Flush();
        return *this;
    }
    TChunkedText& operator<<(const char* text) { return *this << std::string(text); }
    TChunkedText& operator<<(std::uint64_t n) { return *this << std::to_string(n); }
    TChunkedText& operator<<(int n) { return *this << std::to_string(n); }

    void Flush() {
        if (!text_.empty()) sink_(text_.data(), text_.size());
        text_.clear();
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const TTextSink& sink_;
    std::string text_;
};

}  // namespace tintora::cli
