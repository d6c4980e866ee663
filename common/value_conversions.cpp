#include "common/value_conversions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tintora {

std::uint32_t HexDigitValue(char ch) {
    if (ch >= '0' && ch <= '9') return static_cast<std::uint32_t>(ch - '0');
    if (ch >= 'A' && ch <= 'F') return static_cast<std::uint32_t>(ch - 'A' + 10);
    if (ch >= 'a' && ch <= 'f') return static_cast<std::uint32_t>(ch - 'a' + 10);
    return 0;
}

std::uint32_t PowerOf16(std::int32_t N) {
    if (N <= 0) return 1;
    if (N >= 8) return 0;
    return std::uint32_t{1} << (4 * N);
}

std::uint32_t HexToInt(const std::string& s) {
    // Sum of PowerOf16(distance from the right end) x digit, folded from the
    // left: multiplying by 16 modulo 2^32 gives every character exactly the
    // weight 16^distance mod 2^32, 0 from the ninth place on. A character is
    // one UTF-16 code unit, so a UTF-8 sequence takes one place (two for
    // characters outside the basic plane), always as the digit 0.
    std::uint32_t result = 0;
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xC0) continue;  // continuation byte
        result = result * 16u + HexDigitValue(c);
        if (byte >= 0xF0) result *= 16u;  // surrogate pair: two places
    }
    return result;
}

std::uint32_t HexToColor(const std::string& s) {
    const std::uint32_t v = HexToInt(s);
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

bool IsPrintableFourCC(std::uint32_t code) {
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t b = (code >> (8 * i)) & 0xFFu;
        if (b < 0x20 || b > 0x7E) return false;
    }
    return true;
}

bool IsAlphaFourCC(std::uint32_t code) {
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t b = (code >> (8 * i)) & 0xFFu;
        const bool upper = b >= 0x41 && b <= 0x5A;
        const bool lower = b >= 0x61 && b <= 0x7A;
        if (!upper && !lower) return false;
    }
    return true;
}

std::string FourCCToStr(std::uint32_t code) {
    if (!IsPrintableFourCC(code)) return "NaLS";
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((code >> (8 * i)) & 0xFFu);
    return text;
}

void ByteToNibbles(std::uint8_t b, std::uint8_t& high, std::uint8_t& low) {
    high = static_cast<std::uint8_t>(b >> 4);
    low = static_cast<std::uint8_t>(b & 0x0F);
}

void ByteToBits(std::uint8_t b, std::uint8_t& Bit7, std::uint8_t& Bit6, std::uint8_t& Bit5,
                std::uint8_t& Bit4, std::uint8_t& Bit3, std::uint8_t& Bit2, std::uint8_t& Bit1,
                std::uint8_t& Bit0) {
    Bit7 = (b >> 7) & 1;
    Bit6 = (b >> 6) & 1;
    Bit5 = (b >> 5) & 1;
    Bit4 = (b >> 4) & 1;
    Bit3 = (b >> 3) & 1;
    Bit2 = (b >> 2) & 1;
    Bit1 = (b >> 1) & 1;
    Bit0 = b & 1;
}

namespace {

// True when a read lease shows that some process holds the file open for
// writing. A lease is refused with EAGAIN exactly then; it is also refused
// (EACCES, EINVAL) to a caller that neither owns the file nor may take
// leases, and on file systems without them, and then nothing can be told.
bool OpenForWritingElsewhere(int fd) {
    // A writer that opens the file in the instant we hold the lease makes
    // the kernel signal us (SIGIO by default, which ends the process); a
    // signal that is ignored by default makes that harmless.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        // Released before the close, so that no opener waits on it.
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

}  // namespace

std::int32_t FileSizeOf(const std::string& path) {
    // Opening for reading (not just a stat) keeps the rule that a file we
    // may not read measures as 0; other readers, ourselves included, do not
    // block the open. O_NONBLOCK keeps a named pipe without a writer from
    // holding us here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return 0;
    const std::int32_t size = FileSizeOfDescriptor(fd);
    ::close(fd);
    return size;
}

std::int32_t FileSizeOfDescriptor(int fd) {
    struct stat info {};
    std::int32_t size;
    if (::fstat(fd, &info) != 0) {
        size = -1;  // the measurement failed: all bits set
    } else if (!S_ISREG(info.st_mode)) {
        size = 0;  // a folder, pipe, device or socket is no file to read
    } else if (OpenForWritingElsewhere(fd)) {
        size = 0;  // another handle is writing it
    } else {
        size = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.st_size));
    }
    return size;
}

}  // namespace tintora
