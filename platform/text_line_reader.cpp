#include "platform/text_line_reader.h"

namespace tintora {

namespace {
constexpr int kCtrlZ = 26;
}

TTextLineReader::TTextLineReader(const std::string& path) : own_(path), file_(own_) {}

TTextLineReader::TTextLineReader(TByteFile& file) : file_(file) {}

int TTextLineReader::PeekByte() {
    if (next_ == filled_) {
        filled_ = file_.BlockRead(buffer_, sizeof buffer_);
        next_ = 0;
        if (filled_ == 0) return -1;
    }
    return buffer_[next_];
}

int TTextLineReader::NextByte() {
    const int c = PeekByte();
    if (c >= 0) ++next_;
    return c;
}

bool TTextLineReader::AtEnd() {
    if (ended_) return true;
    const int c = PeekByte();
    if (c < 0 || c == kCtrlZ) ended_ = true;
    return ended_;
}

bool TTextLineReader::ReadLine(std::string& line) {
    line.clear();
    if (AtEnd()) return false;
    for (;;) {
        const int c = NextByte();
        if (c < 0 || c == kCtrlZ) {
            ended_ = true;
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            if (PeekByte() == '\n') {
                NextByte();
                break;
            }
        }
        line.push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace tintora
