// Design: the writer streams. Each entry's size before compression is known
// from the array's shape, so the local header can promise zip64 before a
// byte is deflated; the CRC and the compressed size follow the data in a
// data descriptor (flag bit 3), and the central directory comes last. No
// entry is ever held whole, compressed or not.
//
// The reader takes the archive whole in memory (a pipe can be read only
// once, and the zip's index is at its end), trusts nothing it declares,
// and walks the central directory as numpy's zipfile does. Arrays are
// inflated in small chunks side by side (colours with counts), never
// decoded whole: memory is the archive plus a set of the colours seen.
// Every declared size is checked against the bytes that are there and
// against the other entries before anything is allocated by it.
#include "cli/results/npz_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "cli/text/terminal_text.h"
#include "platform/descriptor_read.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

constexpr char kFormatMark[] = "tintora-result-1";
// Level 1: the colours of a photo set are close to random bytes, which no
// level shrinks, and the counts' zero bytes shrink at any level; higher
// levels cost the writer several times the time for a few percent.
constexpr int kDeflateLevel = 1;
constexpr std::uint32_t kMax16 = 0xFFFF;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
// The longest name or message a reader takes: longer ones are no paths,
// and a byte string array is as wide as its longest member.
constexpr std::uint64_t kMostStringWidth = 1u << 20;
constexpr std::uint64_t kMostHeader = 1u << 16;

constexpr const char* kNames[] = {"format.npy",       "files.npy",         "colours.npy",
                                  "counts.npy",       "failed_files.npy",  "failed_status.npy",
                                  "failed_messages.npy"};
enum TEntryIndex { kFormat, kFiles, kColours, kCounts, kFailedFiles, kFailedStatus, kFailedMessages };
constexpr std::size_t kEntryCount = std::size(kNames);

void Put16(std::string& to, std::uint32_t value) {
    to += static_cast<char>(value & 0xFF);
    to += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& to, std::uint32_t value) {
    Put16(to, value & 0xFFFF);
    Put16(to, value >> 16);
}
void Put64(std::string& to, std::uint64_t value) {
    Put32(to, static_cast<std::uint32_t>(value));
    Put32(to, static_cast<std::uint32_t>(value >> 32));
}

// ---- writing ----

class TZipWriter {
public:
    explicit TZipWriter(const TTextSink& sink) : sink_(sink), out_(256 * 1024) {}
    ~TZipWriter() {
        if (deflating_) deflateEnd(&z_);
    }

    // size: the entry's bytes before compression, all of which Add then gives.
    void Begin(const char* name, std::uint64_t size) {
        TEntry entry;
        entry.Name = name;
        entry.Size = size;
        entry.Offset = written_;
        std::memset(&z_, 0, sizeof z_);
        if (deflateInit2(&z_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
        deflating_ = true;
        // Decided now, from the most deflate can make of it.
        entry.Zip64 = size >= kMax32 || deflateBound(&z_, size) >= kMax32;
        std::string header;
        Put32(header, 0x04034b50);
        Put16(header, entry.Zip64 ? 45 : 20);
        Put16(header, 0x0008);
        Put16(header, 8);
        Put16(header, 0);       // 00:00
        Put16(header, 0x0021);  // 1980-01-01: the same bytes for the same result
        Put32(header, 0);
        Put32(header, entry.Zip64 ? kMax32 : 0);
        Put32(header, entry.Zip64 ? kMax32 : 0);
        Put16(header, static_cast<std::uint32_t>(entry.Name.size()));
        Put16(header, entry.Zip64 ? 20 : 0);
        header += entry.Name;
        if (entry.Zip64) {
            Put16(header, 0x0001);
            Put16(header, 16);
            Put64(header, 0);
            Put64(header, 0);
        }
        Emit(header.data(), header.size());
        entries_.push_back(std::move(entry));
        crc_ = crc32(0, nullptr, 0);
        given_ = 0;
        compressed_ = 0;
    }

    void Add(const void* data, std::size_t size) {
        crc_ = crc32_z(crc_, static_cast<const Bytef*>(data), size);
        given_ += size;
        z_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        while (size > 0) {
            const std::size_t step = std::min<std::size_t>(size, 1u << 30);
            z_.avail_in = static_cast<uInt>(step);
            size -= step;
            while (z_.avail_in > 0) Deflate(Z_NO_FLUSH);
        }
    }

    void End() {
        while (Deflate(Z_FINISH) != Z_STREAM_END) {
        }
        deflateEnd(&z_);
        deflating_ = false;
        TEntry& entry = entries_.back();
        if (given_ != entry.Size) throw ERangeError("npz entry size differs from its header");
        entry.Crc = crc_;
        entry.Compressed = compressed_;
        std::string descriptor;
        Put32(descriptor, 0x08074b50);
        Put32(descriptor, entry.Crc);
        if (entry.Zip64) {
            Put64(descriptor, entry.Compressed);
            Put64(descriptor, entry.Size);
        } else {
            Put32(descriptor, static_cast<std::uint32_t>(entry.Compressed));
            Put32(descriptor, static_cast<std::uint32_t>(entry.Size));
        }
        Emit(descriptor.data(), descriptor.size());
    }

    void Finish() {
        const std::uint64_t directoryStart = written_;
        for (const TEntry& entry : entries_) {
            std::string extra;
            const bool bigSize = entry.Size >= kMax32;
            const bool bigCompressed = entry.Compressed >= kMax32;
            const bool bigOffset = entry.Offset >= kMax32;
            if (bigSize) Put64(extra, entry.Size);
            if (bigCompressed) Put64(extra, entry.Compressed);
            if (bigOffset) Put64(extra, entry.Offset);
            if (!extra.empty()) {
                std::string field;
                Put16(field, 0x0001);
                Put16(field, static_cast<std::uint32_t>(extra.size()));
                extra = field + extra;
            }
            const bool zip64 = entry.Zip64 || !extra.empty();
            std::string header;
            Put32(header, 0x02014b50);
            Put16(header, (3 << 8) | (zip64 ? 45 : 20));  // made on Unix
            Put16(header, zip64 ? 45 : 20);
            Put16(header, 0x0008);
            Put16(header, 8);
            Put16(header, 0);
            Put16(header, 0x0021);
            Put32(header, entry.Crc);
            Put32(header, bigCompressed ? kMax32 : static_cast<std::uint32_t>(entry.Compressed));
            Put32(header, bigSize ? kMax32 : static_cast<std::uint32_t>(entry.Size));
            Put16(header, static_cast<std::uint32_t>(entry.Name.size()));
            Put16(header, static_cast<std::uint32_t>(extra.size()));
            Put16(header, 0);
            Put16(header, 0);
            Put16(header, 0);
            Put32(header, 0100644u << 16);  // a plain file, rw-r--r--
            Put32(header, bigOffset ? kMax32 : static_cast<std::uint32_t>(entry.Offset));
            header += entry.Name;
            header += extra;
            Emit(header.data(), header.size());
        }
        const std::uint64_t directoryEnd = written_;
        const std::uint64_t directorySize = directoryEnd - directoryStart;
        const std::uint64_t count = entries_.size();
        const bool zip64 = count >= kMax16 || directorySize >= kMax32 || directoryStart >= kMax32;
        std::string end;
        if (zip64) {
            Put32(end, 0x06064b50);
            Put64(end, 44);
            Put16(end, (3 << 8) | 45);
            Put16(end, 45);
            Put32(end, 0);
            Put32(end, 0);
            Put64(end, count);
            Put64(end, count);
            Put64(end, directorySize);
            Put64(end, directoryStart);
            Put32(end, 0x07064b50);
            Put32(end, 0);
            Put64(end, directoryEnd);
            Put32(end, 1);
        }
        Put32(end, 0x06054b50);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, zip64 ? kMax16 : static_cast<std::uint32_t>(count));
        Put16(end, zip64 ? kMax16 : static_cast<std::uint32_t>(count));
        Put32(end, zip64 ? kMax32 : static_cast<std::uint32_t>(directorySize));
        Put32(end, zip64 ? kMax32 : static_cast<std::uint32_t>(directoryStart));
        Put16(end, 0);
        Emit(end.data(), end.size());
    }

private:
    struct TEntry {
        std::string Name;
        std::uint64_t Size = 0;
        std::uint64_t Offset = 0;
        std::uint64_t Compressed = 0;
        std::uint32_t Crc = 0;
        bool Zip64 = false;
    };

    int Deflate(int flush) {
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        const int status = deflate(&z_, flush);
        if (status == Z_STREAM_ERROR) throw ERangeError("deflate failed");
        const std::size_t made = out_.size() - z_.avail_out;
        compressed_ += made;
        if (made > 0) Emit(reinterpret_cast<const char*>(out_.data()), made);
        return status;
    }

    void Emit(const char* data, std::size_t size) {
        sink_(data, size);
        written_ += size;
    }

    const TTextSink& sink_;
    std::vector<unsigned char> out_;
    z_stream z_{};
    bool deflating_ = false;
    std::vector<TEntry> entries_;
    std::uint64_t written_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t given_ = 0;
    std::uint64_t compressed_ = 0;
};

// The .npy header, version 1.0: its text padded so the data start on a
// 64-byte boundary, as numpy's own.
std::string NpyHeader(const std::string& descr, std::initializer_list<std::uint64_t> shape) {
    std::string text = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': (";
    std::size_t i = 0;
    for (const std::uint64_t extent : shape) {
        if (i++ > 0) text += ", ";
        text += std::to_string(extent);
    }
    if (shape.size() == 1) text += ",";
    text += "), }";
    const std::size_t unpadded = 10 + text.size() + 1;
    text.append((64 - unpadded % 64) % 64, ' ');
    text += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    Put16(header, static_cast<std::uint32_t>(text.size()));
    return header + text;
}

// Items are made into a buffer and handed to the zip a buffer at a time.
class TChunkedEntry {
public:
    TChunkedEntry(TZipWriter& zip, const char* name, const std::string& header,
                  std::uint64_t dataSize)
        : zip_(zip) {
        zip_.Begin(name, header.size() + dataSize);
        zip_.Add(header.data(), header.size());
        buffer_.reserve(kBuffer);
    }
    void Add(const void* data, std::size_t size) {
        if (buffer_.size() + size > kBuffer) Flush();
        if (size >= kBuffer) {
            zip_.Add(data, size);
            return;
        }
        const auto* bytes = static_cast<const unsigned char*>(data);
        buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
    void End() {
        Flush();
        zip_.End();
    }

private:
    static constexpr std::size_t kBuffer = 256 * 1024;
    void Flush() {
        if (!buffer_.empty()) zip_.Add(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    TZipWriter& zip_;
    std::vector<unsigned char> buffer_;
};

template <class Strings, class Get>
void WriteByteStrings(TZipWriter& zip, const char* name, const Strings& items, Get get) {
    std::size_t width = 1;  // numpy has no zero-width byte strings
    for (const auto& item : items) width = std::max(width, get(item).size());
    TChunkedEntry entry(zip, name, NpyHeader("|S" + std::to_string(width), {items.size()}),
                        std::uint64_t{items.size()} * width);
    static const std::string zeros(4096, '\0');
    for (const auto& item : items) {
        const std::string& text = get(item);
        entry.Add(text.data(), text.size());
        for (std::size_t left = width - text.size(); left > 0;) {
            const std::size_t step = std::min(left, zeros.size());
            entry.Add(zeros.data(), step);
            left -= step;
        }
    }
    entry.End();
}

void RefuseTrailingNul(const std::string& text, const char* what) {
    if (!text.empty() && text.back() == '\0') {
        throw EConvertError(std::string("a ") + what + " ending in a NUL byte cannot be kept in a .npz (" +
                            EscapeControls(text) + ")");
    }
}

// ---- reading ----

std::uint32_t Get16(const unsigned char* at) { return at[0] | (std::uint32_t{at[1]} << 8); }
std::uint32_t Get32(const unsigned char* at) { return Get16(at) | (Get16(at + 2) << 16); }
std::uint64_t Get64(const unsigned char* at) {
    return Get32(at) | (std::uint64_t{Get32(at + 4)} << 32);
}

class TRefusal {
public:
    explicit TRefusal(const std::string& file) : file_(file) {}
    [[noreturn]] void operator()(const std::string& problem) const {
        throw EConvertError(file_ + ": " + problem);
    }

private:
    const std::string& file_;
};

struct TEntry {
    bool Met = false;
    std::uint32_t Method = 0;
    std::uint32_t Crc = 0;
    std::uint64_t Compressed = 0;
    std::uint64_t Size = 0;
    std::uint64_t HeaderOffset = 0;
    std::uint64_t DataOffset = 0;
};

// The zip64 extended information of an extra area: each of the fields
// given (a 32-bit value of all ones) is replaced by its 64-bit value, in
// the order the format sets.
bool ReadZip64Extra(const unsigned char* extra, std::size_t size,
                    std::initializer_list<std::uint64_t*> fields) {
    bool wanted = false;
    for (const std::uint64_t* field : fields) wanted |= *field == kMax32;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::uint32_t id = Get16(extra + at);
        const std::uint32_t length = Get16(extra + at + 2);
        at += 4;
        if (length > size - at) return false;
        if (id == 0x0001) {
            std::size_t used = 0;
            for (std::uint64_t* field : fields) {
                if (*field != kMax32) continue;
                if (used + 8 > length) return false;
                *field = Get64(extra + at + used);
                used += 8;
            }
            return true;
        }
        at += length;
    }
    return !wanted;
}

// The central directory, each entry checked against its local header and
// its place in the archive.
std::array<TEntry, kEntryCount> ReadDirectory(const std::vector<unsigned char>& bytes,
                                              const TRefusal& refuse) {
    const std::size_t size = bytes.size();
    const unsigned char* data = bytes.data();
    if (size < 22) refuse("too short for a zip archive (" + std::to_string(size) + " bytes)");
    std::optional<std::size_t> endAt;
    const std::size_t lowest = size - 22 > kMax16 ? size - 22 - kMax16 : 0;
    for (std::size_t at = size - 22 + 1; at-- > lowest;) {
        if (Get32(data + at) == 0x06054b50 && at + 22 + Get16(data + at + 20) == size) {
            endAt = at;
            break;
        }
    }
    if (!endAt) refuse("no end of a zip archive's directory (cut short?)");
    const unsigned char* end = data + *endAt;
    std::uint64_t count = Get16(end + 10);
    std::uint64_t directorySize = Get32(end + 12);
    std::uint64_t directoryStart = Get32(end + 16);
    std::uint64_t directoryEnd = *endAt;
    if (Get16(end + 4) != 0 || Get16(end + 6) != 0 || Get16(end + 8) != count) {
        refuse("a zip archive of several disks");
    }
    if (*endAt >= 20 && Get32(end - 20) == 0x07064b50) {
        const unsigned char* locator = end - 20;
        const std::uint64_t recordAt = Get64(locator + 8);
        if (Get32(locator + 4) != 0 || Get32(locator + 16) > 1) refuse("a zip archive of several disks");
        if (recordAt > *endAt - 20 || *endAt - 20 - recordAt < 56 ||
            Get32(data + recordAt) != 0x06064b50) {
            refuse("its zip64 end of directory is out of place");
        }
        const unsigned char* record = data + recordAt;
        if (Get32(record + 16) != 0 || Get32(record + 20) != 0 ||
            Get64(record + 24) != Get64(record + 32)) {
            refuse("a zip archive of several disks");
        }
        count = Get64(record + 32);
        directorySize = Get64(record + 40);
        directoryStart = Get64(record + 48);
        directoryEnd = recordAt;
    }
    if (count != kEntryCount) {
        refuse("holds " + std::to_string(count) + " entries, not the " + std::to_string(kEntryCount) +
               " of a result");
    }
    if (directoryStart > directoryEnd || directoryEnd - directoryStart != directorySize) {
        refuse("its zip directory's size or place is not where it is");
    }

    std::array<TEntry, kEntryCount> entries;
    std::uint64_t at = directoryStart;
    for (std::uint64_t n = 0; n < count; ++n) {
        if (directoryEnd - at < 46 || Get32(data + at) != 0x02014b50) {
            refuse("its zip directory is damaged at entry " + std::to_string(n + 1));
        }
        const unsigned char* header = data + at;
        const std::uint32_t flags = Get16(header + 8);
        const std::uint32_t method = Get16(header + 10);
        const std::size_t nameSize = Get16(header + 28);
        const std::size_t extraSize = Get16(header + 30);
        const std::size_t commentSize = Get16(header + 32);
        if (directoryEnd - at - 46 < nameSize + extraSize + commentSize) {
            refuse("its zip directory is damaged at entry " + std::to_string(n + 1));
        }
        const std::string name(reinterpret_cast<const char*>(header + 46), nameSize);
        at += 46 + nameSize + extraSize + commentSize;
        const auto known = std::find(std::begin(kNames), std::end(kNames), name);
        if (known == std::end(kNames)) {
            refuse("holds an entry \"" + EscapeControls(name) + "\", which is no part of a result");
        }
        TEntry& entry = entries[static_cast<std::size_t>(known - std::begin(kNames))];
        if (entry.Met) refuse("holds " + name + " twice");
        entry.Met = true;
        if (flags & 0x0061) refuse(name + " is encrypted");
        if (method != 0 && method != 8) {
            refuse(name + " is compressed by method " + std::to_string(method) +
                   ", neither stored (0) nor deflated (8)");
        }
        entry.Method = method;
        entry.Crc = Get32(header + 16);
        entry.Compressed = Get32(header + 20);
        entry.Size = Get32(header + 24);
        entry.HeaderOffset = Get32(header + 42);
        if (!ReadZip64Extra(header + 46 + nameSize, extraSize,
                            {&entry.Size, &entry.Compressed, &entry.HeaderOffset})) {
            refuse(name + ": its zip64 sizes are damaged");
        }
        // The local header: the same entry, and its data inside the archive.
        const std::uint64_t local = entry.HeaderOffset;
        if (local > directoryStart || directoryStart - local < 30 ||
            Get32(data + local) != 0x04034b50) {
            refuse(name + ": no local header where the directory says");
        }
        const unsigned char* localHeader = data + local;
        const std::size_t localName = Get16(localHeader + 26);
        const std::size_t localExtra = Get16(localHeader + 28);
        if (directoryStart - local - 30 < localName + localExtra ||
            localName != nameSize || std::memcmp(localHeader + 30, name.data(), nameSize) != 0) {
            refuse(name + ": its local header names another entry");
        }
        if (Get16(localHeader + 8) != method) refuse(name + ": its two headers disagree on the method");
        if (!(Get16(localHeader + 6) & 0x0008)) {
            std::uint64_t localCompressed = Get32(localHeader + 18);
            std::uint64_t localSize = Get32(localHeader + 22);
            if (!ReadZip64Extra(localHeader + 30 + localName, localExtra, {&localSize, &localCompressed}) ||
                Get32(localHeader + 14) != entry.Crc || localSize != entry.Size ||
                localCompressed != entry.Compressed) {
                refuse(name + ": its two headers disagree on its sizes or CRC");
            }
        }
        entry.DataOffset = local + 30 + localName + localExtra;
        if (entry.Compressed > directoryStart - entry.DataOffset) {
            refuse(name + ": its " + std::to_string(entry.Compressed) +
                   " compressed bytes run past the entries (cut short?)");
        }
        if (method == 0 && entry.Compressed != entry.Size) {
            refuse(name + " is stored, but its sizes differ");
        }
    }
    if (at != directoryEnd) refuse("its zip directory holds more than its entries");
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        if (!entries[i].Met) refuse("has no " + std::string(kNames[i]));
    }
    // No two entries share bytes.
    std::array<const TEntry*, kEntryCount> byPlace;
    for (std::size_t i = 0; i < kEntryCount; ++i) byPlace[i] = &entries[i];
    std::sort(byPlace.begin(), byPlace.end(),
              [](const TEntry* a, const TEntry* b) { return a->HeaderOffset < b->HeaderOffset; });
    for (std::size_t i = 1; i < kEntryCount; ++i) {
        if (byPlace[i - 1]->DataOffset + byPlace[i - 1]->Compressed > byPlace[i]->HeaderOffset) {
            refuse("two of its entries overlap");
        }
    }
    return entries;
}

// One entry's bytes as they were before compression, read from the start
// in order; several may read the same entry at different places.
class TEntryBytes {
public:
    TEntryBytes(const std::vector<unsigned char>& archive, const TEntry& entry, const char* name,
                const TRefusal& refuse)
        : entry_(entry), name_(name), refuse_(refuse), data_(archive.data() + entry.DataOffset) {
        if (entry_.Method == 8) {
            if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
            inflating_ = true;
        }
        crc_ = crc32(0, nullptr, 0);
    }
    ~TEntryBytes() {
        if (inflating_) inflateEnd(&z_);
    }
    TEntryBytes(const TEntryBytes&) = delete;
    TEntryBytes& operator=(const TEntryBytes&) = delete;

    std::uint64_t Left() const { return entry_.Size - read_; }

    void Read(void* to, std::size_t size) {
        if (size > Left()) refuse_(std::string(name_) + " is shorter than its array");
        auto* out = static_cast<unsigned char*>(to);
        if (entry_.Method == 0) {
            std::memcpy(out, data_ + read_, size);
        } else {
            std::size_t made = 0;
            while (made < size) {
                if (ended_) refuse_(std::string(name_) + ": its deflated data end early");
                if (z_.avail_in == 0 && fed_ < entry_.Compressed) {
                    const std::uint64_t step = std::min<std::uint64_t>(entry_.Compressed - fed_, 1u << 30);
                    z_.next_in = const_cast<Bytef*>(data_ + fed_);
                    z_.avail_in = static_cast<uInt>(step);
                    fed_ += step;
                }
                const std::size_t want = std::min<std::size_t>(size - made, 1u << 30);
                z_.next_out = out + made;
                z_.avail_out = static_cast<uInt>(want);
                const int status = inflate(&z_, Z_NO_FLUSH);
                made += want - z_.avail_out;
                if (status == Z_STREAM_END) {
                    ended_ = true;
                } else if (status == Z_MEM_ERROR) {
                    throw std::bad_alloc();
                } else if (status == Z_BUF_ERROR && z_.avail_in == 0 && fed_ == entry_.Compressed) {
                    refuse_(std::string(name_) + ": its deflated data are cut short");
                } else if (status != Z_OK && status != Z_BUF_ERROR) {
                    refuse_(std::string(name_) + ": its deflated data are damaged (" +
                            (z_.msg ? z_.msg : "zlib error " + std::to_string(status)) + ")");
                }
            }
        }
        crc_ = crc32_z(crc_, out, size);
        read_ += size;
    }

    void Skip(std::uint64_t size) {
        unsigned char scratch[64 * 1024];
        while (size > 0) {
            const std::size_t step = std::min<std::uint64_t>(size, sizeof scratch);
            Read(scratch, step);
            size -= step;
        }
    }

    // At the end of the array: nothing more in the entry, all its
    // compressed bytes used, and its CRC-32 as declared.
    void Finish() {
        if (Left() != 0) refuse_(std::string(name_) + " holds more than its array");
        if (entry_.Method == 8 && !ended_) {
            unsigned char extra;
            z_.next_out = &extra;
            z_.avail_out = 1;
            if (z_.avail_in == 0 && fed_ < entry_.Compressed) {
                const std::uint64_t step = std::min<std::uint64_t>(entry_.Compressed - fed_, 1u << 30);
                z_.next_in = const_cast<Bytef*>(data_ + fed_);
                z_.avail_in = static_cast<uInt>(step);
                fed_ += step;
            }
            const int status = inflate(&z_, Z_NO_FLUSH);
            if (z_.avail_out == 0) refuse_(std::string(name_) + " holds more than its declared size");
            if (status != Z_STREAM_END) refuse_(std::string(name_) + ": its deflated data do not end");
            ended_ = true;
        }
        if (entry_.Method == 8 && (z_.avail_in != 0 || fed_ != entry_.Compressed)) {
            refuse_(std::string(name_) + ": bytes follow its deflated data");
        }
        if (crc_ != entry_.Crc) refuse_(std::string(name_) + " fails its CRC-32 check");
    }

private:
    const TEntry& entry_;
    const char* name_;
    const TRefusal& refuse_;
    const unsigned char* data_;
    z_stream z_{};
    bool inflating_ = false;
    bool ended_ = false;
    std::uint64_t fed_ = 0;
    std::uint64_t read_ = 0;
    std::uint32_t crc_ = 0;
};

// The dtypes a result holds: unsigned or signed integers, and byte strings.
struct TDtype {
    char Kind = 0;  // 'u', 'i', 'S'
    std::uint64_t Size = 0;
    bool BigEndian = false;
};

std::optional<TDtype> ParseDescr(const std::string& descr) {
    if (descr.size() < 3) return std::nullopt;
    const char order = descr[0];
    TDtype type;
    type.Kind = descr[1];
    if (order != '<' && order != '>' && order != '|') return std::nullopt;
    if (type.Kind != 'u' && type.Kind != 'i' && type.Kind != 'S') return std::nullopt;
    if (descr.size() > 10 || descr[2] == '0') return std::nullopt;
    for (std::size_t i = 2; i < descr.size(); ++i) {
        if (descr[i] < '0' || descr[i] > '9') return std::nullopt;
        type.Size = type.Size * 10 + static_cast<std::uint64_t>(descr[i] - '0');
    }
    type.BigEndian = order == '>';
    if (type.Kind == 'S') return order == '|' ? std::optional(type) : std::nullopt;
    if (type.Size != 1 && type.Size != 2 && type.Size != 4 && type.Size != 8) return std::nullopt;
    if (order == '|' && type.Size != 1) return std::nullopt;
    return type;
}

// The dictionary of a .npy header, a Python literal: its three keys, in
// any order, and nothing else.
class THeaderText {
public:
    explicit THeaderText(std::string_view text) : text_(text) {}

    bool Parse(std::string& descr, bool& fortran, std::vector<std::uint64_t>& shape) {
        bool haveDescr = false, haveFortran = false, haveShape = false;
        if (!Take('{')) return false;
        while (!Take('}')) {
            std::string key;
            if (!String(key) || !Take(':')) return false;
            if (key == "descr" && !haveDescr) {
                if (!String(descr)) return false;
                haveDescr = true;
            } else if (key == "fortran_order" && !haveFortran) {
                if (Word("True")) {
                    fortran = true;
                } else if (Word("False")) {
                    fortran = false;
                } else {
                    return false;
                }
                haveFortran = true;
            } else if (key == "shape" && !haveShape) {
                if (!Shape(shape)) return false;
                haveShape = true;
            } else {
                return false;
            }
            if (!Take(',')) {
                if (!Take('}')) return false;
                break;
            }
        }
        Space();
        return haveDescr && haveFortran && haveShape && at_ == text_.size();
    }

private:
    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    bool Take(char c) {
        Space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(std::string_view word) {
        Space();
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool String(std::string& out) {
        Space();
        if (at_ >= text_.size() || (text_[at_] != '\'' && text_[at_] != '"')) return false;
        const char quote = text_[at_++];
        const std::size_t close = text_.find(quote, at_);
        if (close == std::string_view::npos) return false;
        out = std::string(text_.substr(at_, close - at_));
        if (out.find('\\') != std::string::npos) return false;
        at_ = close + 1;
        return true;
    }
    bool Number(std::uint64_t& out) {
        Space();
        const std::size_t start = at_;
        out = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            if (out > (std::numeric_limits<std::uint64_t>::max() >> 4) / 10) return false;
            out = out * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
        }
        if (at_ < text_.size() && text_[at_] == 'L') ++at_;  // written by Python 2
        return at_ > start;
    }
    bool Shape(std::vector<std::uint64_t>& shape) {
        if (!Take('(')) return false;
        bool comma = false;
        while (!Take(')')) {
            std::uint64_t extent = 0;
            if (shape.size() >= 2 || !Number(extent)) return false;
            shape.push_back(extent);
            comma = Take(',');
            if (!comma) {
                if (!Take(')')) return false;
                break;
            }
        }
        // (5) is a number to Python, not a shape.
        return shape.size() != 1 || comma;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

struct TArray {
    std::string Descr;
    TDtype Type;
    bool Fortran = false;
    std::vector<std::uint64_t> Shape;
    std::uint64_t Items = 1;
};

std::string ShapeText(const std::vector<std::uint64_t>& shape) {
    std::string text = "(";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + (shape.size() == 1 ? ",)" : ")");
}

// Reads an entry's .npy header and checks that its data are exactly the
// rest of the entry.
TArray ReadArrayHeader(TEntryBytes& bytes, const char* name, const TRefusal& refuse) {
    unsigned char lead[12];
    if (bytes.Left() < 10) refuse(std::string(name) + " is no .npy array (too short)");
    bytes.Read(lead, 8);
    if (std::memcmp(lead, "\x93NUMPY", 6) != 0) refuse(std::string(name) + " is no .npy array");
    const unsigned major = lead[6];
    if (major < 1 || major > 3 || lead[7] != 0) {
        refuse(std::string(name) + " is a .npy of version " + std::to_string(major) + "." +
               std::to_string(lead[7]) + ", not 1.0, 2.0 or 3.0");
    }
    std::uint64_t headerSize = 0;
    if (major == 1) {
        bytes.Read(lead + 8, 2);
        headerSize = Get16(lead + 8);
    } else {
        if (bytes.Left() < 4) refuse(std::string(name) + " is no .npy array (too short)");
        bytes.Read(lead + 8, 4);
        headerSize = Get32(lead + 8);
    }
    if (headerSize > kMostHeader || headerSize > bytes.Left()) {
        refuse(std::string(name) + ": its .npy header of " + std::to_string(headerSize) +
               " bytes is longer than its entry or than any of ours");
    }
    std::string text(static_cast<std::size_t>(headerSize), '\0');
    bytes.Read(text.data(), text.size());
    TArray array;
    std::string descr;
    if (!THeaderText(text).Parse(descr, array.Fortran, array.Shape)) {
        refuse(std::string(name) + ": its .npy header is no dictionary of descr, fortran_order and shape");
    }
    const std::optional<TDtype> type = ParseDescr(descr);
    if (!type) refuse(std::string(name) + " has dtype '" + EscapeControls(descr) + "', none of a result's");
    array.Type = *type;
    array.Descr = descr;
    // Items never pass total, which counts at least a byte for each.
    std::uint64_t total = array.Type.Size;
    for (const std::uint64_t extent : array.Shape) {
        if (extent != 0 && total > std::numeric_limits<std::uint64_t>::max() / extent) {
            refuse(std::string(name) + ": its shape " + ShapeText(array.Shape) + " is too large");
        }
        total *= extent;
        array.Items *= extent;
    }
    if (total != bytes.Left()) {
        refuse(std::string(name) + ": its shape " + ShapeText(array.Shape) + " of '" + descr +
               "' needs " + std::to_string(total) + " bytes, its entry holds " +
               std::to_string(bytes.Left()));
    }
    return array;
}

std::uint64_t DecodeUnsigned(const unsigned char* at, const TDtype& type) {
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < type.Size; ++i) {
        value = (value << 8) | at[type.BigEndian ? i : type.Size - 1 - i];
    }
    return value;
}

std::int64_t DecodeSigned(const unsigned char* at, const TDtype& type) {
    const auto shift = static_cast<unsigned>(64 - 8 * type.Size);
    return static_cast<std::int64_t>(DecodeUnsigned(at, type) << shift) >> shift;
}

// Byte strings one at a time, their padding dropped as numpy drops it.
class TStringReader {
public:
    TStringReader(TEntryBytes& bytes, const TArray& array) : bytes_(bytes), width_(array.Type.Size) {}
    std::string Next() {
        std::string text(static_cast<std::size_t>(width_), '\0');
        bytes_.Read(text.data(), text.size());
        text.erase(text.find_last_not_of('\0') + 1);
        return text;
    }

private:
    TEntryBytes& bytes_;
    std::uint64_t width_;
};

// Whether a colour was met before: a bit per colour of the 2^24 8-bit
// colours without alpha; otherwise (alpha, or 16-bit samples) an
// open-addressed set that grows with the colours read, never with what a
// header declares.
class TSeenColours {
public:
    explicit TSeenColours(bool byBits) : byBits_(byBits) {
        if (byBits_) bits_.assign((std::size_t{1} << 24) / 64, 0);
    }
    // True when colour was met already.
    bool Insert(std::uint64_t colour) {
        if (byBits_) {
            std::uint64_t& word = bits_[(colour & 0xFFFFFF) >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (colour & 63);
            const bool met = word & bit;
            word |= bit;
            return met;
        }
        if (colour == kEmpty) {
            const bool met = emptyMet_;
            emptyMet_ = true;
            return met;
        }
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        if (Place(slots_, colour)) return true;
        ++count_;
        return false;
    }

private:
    static constexpr std::uint64_t kEmpty = 0;
    static bool Place(std::vector<std::uint64_t>& slots, std::uint64_t colour) {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = (colour * std::uint64_t{0x9E3779B97F4A7C15}) >> 20 & mask;
        while (slots[at] != kEmpty) {
            if (slots[at] == colour) return true;
            at = (at + 1) & mask;
        }
        slots[at] = colour;
        return false;
    }
    void Grow() {
        std::vector<std::uint64_t> larger(std::max<std::size_t>(1024, slots_.size() * 2), kEmpty);
        for (const std::uint64_t colour : slots_) {
            if (colour != kEmpty) Place(larger, colour);
        }
        slots_.swap(larger);
    }

    bool byBits_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
    bool emptyMet_ = false;
};

std::vector<unsigned char> ReadWhole(int fd, const std::string& file, std::string_view prefix) {
    std::vector<unsigned char> bytes(prefix.begin(), prefix.end());
    // A regular file in one read: its size and one more byte, to see it end.
    std::size_t step = 1 << 20;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        step = static_cast<std::size_t>(status.st_size) + 1;
    }
    while (true) {
        const std::size_t before = bytes.size();
        bytes.resize(before + step);
        const std::size_t got = ReadUpTo(fd, bytes.data() + before, step, file);
        bytes.resize(before + got);
        if (got < step) return bytes;
        step = std::min<std::size_t>(step * 2, 64 << 20);
    }
}

void ReadArchive(const std::vector<unsigned char>& archive, const std::string& file,
                 const TSavedResultSink& sink, std::vector<TNpzFailure>* failuresOut,
                 bool* alphaOut) {
    const TRefusal refuse(file);
    if (!LooksLikeNpz(archive.data(), archive.size())) refuse("not a .npz (zip) archive");
    const std::array<TEntry, kEntryCount> entries = ReadDirectory(archive, refuse);
    const auto open = [&](TEntryIndex index) {
        return std::make_unique<TEntryBytes>(archive, entries[index], kNames[index], refuse);
    };

    // Every array's header first: nothing reaches the sink from a result
    // whose arrays disagree.
    std::array<std::unique_ptr<TEntryBytes>, kEntryCount> bytes;
    std::array<TArray, kEntryCount> arrays;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        bytes[i] = open(static_cast<TEntryIndex>(i));
        arrays[i] = ReadArrayHeader(*bytes[i], kNames[i], refuse);
    }
    const auto want = [&](TEntryIndex index, bool good, const char* what) {
        if (!good) {
            const TArray& array = arrays[index];
            refuse(std::string(kNames[index]) + " is '" + array.Descr + "' of shape " +
                   ShapeText(array.Shape) + ", not " + what);
        }
    };
    const auto isStrings = [&](TEntryIndex index) {
        const TArray& array = arrays[index];
        return array.Type.Kind == 'S' && array.Type.Size <= kMostStringWidth && array.Shape.size() == 1;
    };
    const auto isIntegers = [&](TEntryIndex index) {
        return arrays[index].Type.Kind != 'S' && arrays[index].Shape.size() == 1;
    };
    const TArray& format = arrays[kFormat];
    want(kFormat, format.Type.Kind == 'S' && format.Items == 1 && format.Type.Size <= 64,
         "one byte string");
    const TArray& colours = arrays[kColours];
    want(kColours,
         colours.Type.Kind == 'u' && (colours.Type.Size == 1 || colours.Type.Size == 2) &&
             colours.Shape.size() == 2 && (colours.Shape[1] == 3 || colours.Shape[1] == 4),
         "'|u1' or '<u2' of shape (N, 3) or (N, 4)");
    const bool wide = colours.Type.Size == 2;
    if (wide && !sink.WideColour) {
        refuse("colours.npy holds 16-bit colours ('<u2'), taken only with --depth 16");
    }
    want(kCounts, isIntegers(kCounts), "integers of shape (N,)");
    want(kFiles, isStrings(kFiles), "byte strings '|S' of shape (M,)");
    want(kFailedFiles, isStrings(kFailedFiles), "byte strings '|S' of shape (F,)");
    want(kFailedMessages, isStrings(kFailedMessages), "byte strings '|S' of shape (F,)");
    want(kFailedStatus, isIntegers(kFailedStatus) && arrays[kFailedStatus].Type.Size <= 4,
         "integers of at most 32 bits of shape (F,)");
    const std::uint64_t colourCount = colours.Shape[0];
    const std::size_t channels = static_cast<std::size_t>(colours.Shape[1]);
    if (arrays[kCounts].Items != colourCount) {
        refuse("counts.npy holds " + std::to_string(arrays[kCounts].Items) + " counts for " +
               std::to_string(colourCount) + " colours");
    }
    const std::uint64_t failureCount = arrays[kFailedFiles].Items;
    if (arrays[kFailedStatus].Items != failureCount || arrays[kFailedMessages].Items != failureCount) {
        refuse("failed_files.npy, failed_status.npy and failed_messages.npy differ in length (" +
               std::to_string(failureCount) + ", " + std::to_string(arrays[kFailedStatus].Items) +
               ", " + std::to_string(arrays[kFailedMessages].Items) + ")");
    }

    {
        std::string mark = TStringReader(*bytes[kFormat], format).Next();
        bytes[kFormat]->Finish();
        if (mark != kFormatMark) {
            refuse("format.npy holds \"" + EscapeControls(mark) + "\", not \"" + kFormatMark + "\"");
        }
    }

    // The failures are few: taken whole before the sink hears of the files.
    std::vector<TNpzFailure> failures;
    {
        TStringReader names(*bytes[kFailedFiles], arrays[kFailedFiles]);
        TStringReader messages(*bytes[kFailedMessages], arrays[kFailedMessages]);
        const TDtype statusType = arrays[kFailedStatus].Type;
        for (std::uint64_t i = 0; i < failureCount; ++i) {
            TNpzFailure failure;
            failure.File = names.Next();
            failure.Message = messages.Next();
            unsigned char raw[8];
            bytes[kFailedStatus]->Read(raw, static_cast<std::size_t>(statusType.Size));
            std::int64_t status = 0;
            if (statusType.Kind == 'u') {
                const std::uint64_t value = DecodeUnsigned(raw, statusType);
                if (value > INT_MAX) refuse("failed_status.npy holds a status past 2^31 - 1");
                status = static_cast<std::int64_t>(value);
            } else {
                status = DecodeSigned(raw, statusType);
            }
            // An exit status, and never 0: the run that carries it must fail.
            if (status < 1 || status > 255) {
                refuse("failed_status.npy holds the status " + std::to_string(status) + " at " +
                       std::to_string(i) + ", not 1 to 255");
            }
            failure.Status = static_cast<int>(status);
            failures.push_back(std::move(failure));
        }
        bytes[kFailedFiles]->Finish();
        bytes[kFailedMessages]->Finish();
        bytes[kFailedStatus]->Finish();
    }

    {
        TStringReader names(*bytes[kFiles], arrays[kFiles]);
        for (std::uint64_t i = 0; i < arrays[kFiles].Items; ++i) {
            std::string name = names.Next();
            if (sink.File) sink.File(name);
        }
        bytes[kFiles]->Finish();
    }

    if (sink.Depth) {
        const std::string problem = sink.Depth(wide ? 16 : 8);
        if (!problem.empty()) refuse(problem);
    }
    // Colours and counts side by side; colours in Fortran order are read
    // as a plane per channel, each by its own reader of the same entry.
    {
        constexpr std::size_t kChunk = 32 * 1024;
        const TDtype countType = arrays[kCounts].Type;
        std::vector<std::unique_ptr<TEntryBytes>> planes;
        if (colours.Fortran) {
            planes.push_back(std::move(bytes[kColours]));
            for (std::size_t c = 1; c < channels; ++c) {
                planes.push_back(open(kColours));
                ReadArrayHeader(*planes.back(), kNames[kColours], refuse);
                planes.back()->Skip(colourCount * c * colours.Type.Size);
            }
        }
        const std::size_t sample = wide ? 2 : 1;
        const std::size_t pixelBytes = channels * sample;
        std::vector<unsigned char> colourBytes(kChunk * pixelBytes);
        std::vector<unsigned char> countBytes(kChunk * static_cast<std::size_t>(countType.Size));
        std::vector<unsigned char> plane(colours.Fortran ? kChunk * sample : 0);
        TSeenColours seen(channels == 3 && !wide);
        for (std::uint64_t done = 0; done < colourCount;) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, colourCount - done));
            if (colours.Fortran) {
                for (std::size_t c = 0; c < channels; ++c) {
                    planes[c]->Read(plane.data(), step * sample);
                    for (std::size_t i = 0; i < step; ++i) {
                        std::memcpy(&colourBytes[(i * channels + c) * sample], &plane[i * sample],
                                    sample);
                    }
                }
            } else {
                bytes[kColours]->Read(colourBytes.data(), step * pixelBytes);
            }
            bytes[kCounts]->Read(countBytes.data(), step * static_cast<std::size_t>(countType.Size));
            for (std::size_t i = 0; i < step; ++i) {
                const unsigned char* rgba = colourBytes.data() + i * pixelBytes;
                std::uint64_t colour = 0;
                if (wide) {
                    const auto at = [&](std::size_t c) {
                        return DecodeUnsigned(rgba + 2 * c, colours.Type);
                    };
                    colour = MakeWidePixel(static_cast<std::uint16_t>(at(0)),
                                           static_cast<std::uint16_t>(at(1)),
                                           static_cast<std::uint16_t>(at(2)),
                                           channels == 4 ? static_cast<std::uint16_t>(at(3)) : 0xFFFF);
                } else {
                    colour = (channels == 4 ? TPixel{rgba[3]} << 24 : 0xFF000000u) |
                             TPixel{rgba[0]} << 16 | TPixel{rgba[1]} << 8 | rgba[2];
                }
                const unsigned char* raw = countBytes.data() + i * countType.Size;
                const std::uint64_t count = DecodeUnsigned(raw, countType);
                if (countType.Kind == 'i' && DecodeSigned(raw, countType) < 0) {
                    refuse("counts.npy holds a negative count at " + std::to_string(done + i));
                }
                if (seen.Insert(colour)) {
                    refuse("colours.npy lists a colour twice (at " + std::to_string(done + i) + ")");
                }
                if (wide) {
                    sink.WideColour(colour, count);
                } else if (sink.Colour) {
                    sink.Colour(static_cast<TPixel>(colour), count);
                }
            }
            done += step;
        }
        if (colours.Fortran) {
            planes.back()->Finish();
        } else {
            bytes[kColours]->Finish();
        }
        bytes[kCounts]->Finish();
    }
    if (failuresOut) *failuresOut = std::move(failures);
    if (alphaOut) *alphaOut = channels == 4;
}

struct TCloseFile {
    void operator()(int* fd) const {
        if (*fd != STDIN_FILENO) ::close(*fd);
        delete fd;
    }
};

}  // namespace

void WriteNpzResult(const TNpzResult& result, const TTextSink& sink) {
    for (const std::string& file : result.Files) RefuseTrailingNul(file, "file name");
    for (const TNpzFailure& failure : result.Failures) {
        RefuseTrailingNul(failure.File, "file name");
        RefuseTrailingNul(failure.Message, "message");
    }
    TZipWriter zip(sink);
    {
        const std::string mark = kFormatMark;
        TChunkedEntry entry(zip, kNames[kFormat],
                            NpyHeader("|S" + std::to_string(mark.size()), {}), mark.size());
        entry.Add(mark.data(), mark.size());
        entry.End();
    }
    const auto self = [](const std::string& text) -> const std::string& { return text; };
    WriteByteStrings(zip, kNames[kFiles], result.Files, self);

    const bool wide = result.Depth == 16;
    const std::size_t count = wide ? result.WideEntries.size() : result.Entries.size();
    const std::size_t channels = result.Alpha ? 4 : 3;
    constexpr std::size_t kChunk = 16 * 1024;
    if (wide) {
        TChunkedEntry entry(zip, kNames[kColours], NpyHeader("<u2", {count, channels}),
                            std::uint64_t{count} * channels * 2);
        std::vector<unsigned char> chunk(kChunk * 8);
        for (std::size_t done = 0; done < count;) {
            const std::size_t step = std::min(kChunk, count - done);
            unsigned char* at = chunk.data();
            const auto put = [&at](std::uint16_t sample) {
                *at++ = static_cast<unsigned char>(sample);
                *at++ = static_cast<unsigned char>(sample >> 8);
            };
            for (std::size_t i = 0; i < step; ++i) {
                const TWidePixel colour = result.WideEntries[done + i].Colour;
                put(WideRed(colour));
                put(WideGreen(colour));
                put(WideBlue(colour));
                if (result.Alpha) put(WideAlpha(colour));
            }
            entry.Add(chunk.data(), static_cast<std::size_t>(at - chunk.data()));
            done += step;
        }
        entry.End();
    } else {
        TChunkedEntry entry(zip, kNames[kColours], NpyHeader("|u1", {count, channels}),
                            std::uint64_t{count} * channels);
        unsigned char chunk[kChunk * 4];
        for (std::size_t done = 0; done < count;) {
            const std::size_t step = std::min(kChunk, count - done);
            unsigned char* at = chunk;
            for (std::size_t i = 0; i < step; ++i) {
                const TPixel colour = result.Entries[done + i].Colour;
                *at++ = static_cast<unsigned char>(colour >> 16);
                *at++ = static_cast<unsigned char>(colour >> 8);
                *at++ = static_cast<unsigned char>(colour);
                if (result.Alpha) *at++ = static_cast<unsigned char>(colour >> 24);
            }
            entry.Add(chunk, static_cast<std::size_t>(at - chunk));
            done += step;
        }
        entry.End();
    }
    {
        TChunkedEntry entry(zip, kNames[kCounts], NpyHeader("<u8", {count}), std::uint64_t{count} * 8);
        unsigned char chunk[kChunk * 8];
        for (std::size_t done = 0; done < count;) {
            const std::size_t step = std::min(kChunk, count - done);
            for (std::size_t i = 0; i < step; ++i) {
                const std::uint64_t value =
                    wide ? result.WideEntries[done + i].Count : result.Entries[done + i].Count;
                for (int b = 0; b < 8; ++b) chunk[i * 8 + b] = static_cast<unsigned char>(value >> (8 * b));
            }
            entry.Add(chunk, step * 8);
            done += step;
        }
        entry.End();
    }
    WriteByteStrings(zip, kNames[kFailedFiles], result.Failures,
                     [](const TNpzFailure& failure) -> const std::string& { return failure.File; });
    {
        const std::size_t failures = result.Failures.size();
        TChunkedEntry entry(zip, kNames[kFailedStatus], NpyHeader("<i4", {failures}),
                            std::uint64_t{failures} * 4);
        for (const TNpzFailure& failure : result.Failures) {
            const auto value = static_cast<std::uint32_t>(failure.Status);
            const unsigned char raw[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                          static_cast<unsigned char>(value >> 16),
                                          static_cast<unsigned char>(value >> 24)};
            entry.Add(raw, 4);
        }
        entry.End();
    }
    WriteByteStrings(zip, kNames[kFailedMessages], result.Failures,
                     [](const TNpzFailure& failure) -> const std::string& { return failure.Message; });
    zip.Finish();
}

bool LooksLikeNpz(const unsigned char* bytes, std::size_t size) {
    return size >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4;
}

void ReadNpzResult(const std::string& file, const TSavedResultSink& sink,
                   std::vector<TNpzFailure>* failures, bool* alpha) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError("Cannot open file \"" + file + "\". " + std::strerror(errno));
    const std::unique_ptr<int, TCloseFile> closer(new int(fd));
    ReadNpzResult(fd, file, {}, sink, failures, alpha);
}

void ReadNpzResult(int fd, const std::string& file, std::string_view prefix,
                   const TSavedResultSink& sink, std::vector<TNpzFailure>* failures, bool* alpha) {
    const std::vector<unsigned char> archive = ReadWhole(fd, file, prefix);
    ReadArchive(archive, file, sink, failures, alpha);
}

}  // namespace tintora::cli
