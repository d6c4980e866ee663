#include "formats/png/png_fast_decode.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TINTORA_NO_SIMD)
#include <immintrin.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "common/pages_ahead.h"
#include "common/threading.h"
#include "formats/png/png_idat_length.h"
#include "formats/png/png_layout.h"
#include "formats/png/png_pixels.h"
#include "formats/png/png_unfilter.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

inline TPixel Word(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void GreyRow(const std::uint8_t* s, TPixel* out, std::uint32_t width, const TPngPixelFormat& f) {
    for (std::uint32_t x = 0; x < width; ++x) out[x] = Word(s[x], s[x], s[x], 255);
    if (!f.HasKey) return;
    for (std::uint32_t x = 0; x < width; ++x) {
        if (s[x] == f.KeyGrey) out[x] &= 0x00FFFFFFu;
    }
}

void GreyAlphaRow(const std::uint8_t* s, TPixel* out, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, s += 2) out[x] = Word(s[0], s[0], s[0], s[1]);
}

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TINTORA_NO_SIMD)
#define TINTORA_PNG_SSSE3 1

// Four pixels a step, their bytes put in place by one shuffle; the loops
// stop while a whole 16-byte load still lies inside the row.
__attribute__((target("ssse3"))) std::uint32_t RgbWordsSsse3(const std::uint8_t* s, TPixel* out,
                                                             std::uint32_t width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::uint32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * std::size_t{x}));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(v, order), opaque));
    }
    return x;
}

__attribute__((target("ssse3"))) std::uint32_t RgbaWordsSsse3(const std::uint8_t* s, TPixel* out,
                                                              std::uint32_t width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * std::size_t{x}));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_shuffle_epi8(v, order));
    }
    return x;
}

const bool HasSsse3 = __builtin_cpu_supports("ssse3");
#endif

void RgbRow(const std::uint8_t* s, TPixel* out, std::uint32_t width, const TPngPixelFormat& f) {
    std::uint32_t x = 0;
#ifdef TINTORA_PNG_SSSE3
    if (HasSsse3) x = RgbWordsSsse3(s, out, width);
#endif
    for (; x < width; ++x) out[x] = Word(s[3 * x], s[3 * x + 1], s[3 * x + 2], 255);
    if (!f.HasKey) return;
    const TPixel key = Word(f.KeyRed, f.KeyGreen, f.KeyBlue, 255);
    for (std::uint32_t i = 0; i < width; ++i) {
        if (out[i] == key) out[i] &= 0x00FFFFFFu;
    }
}

// R, G, B, A in memory to the word's B, G, R, A: red and blue swap places.
void RgbaRow(const std::uint8_t* s, TPixel* out, std::uint32_t width) {
    std::uint32_t x = 0;
#ifdef TINTORA_PNG_SSSE3
    if (HasSsse3) x = RgbaWordsSsse3(s, out, width);
#endif
    for (; x < width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, s + 4 * std::size_t{x}, 4);
        out[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    }
}

// False at the first index beyond the palette, its place in *at.
bool PaletteRow(const std::uint8_t* s, TPixel* out, std::uint32_t width, const TPngPixelFormat& f,
                std::uint32_t* at) {
    std::uint8_t largest = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        out[x] = f.Palette[s[x]];
        largest = std::max(largest, s[x]);
    }
    if (largest < f.PaletteSize) return true;
    *at = static_cast<std::uint32_t>(
        std::find_if(s, s + width, [&f](std::uint8_t i) { return i >= f.PaletteSize; }) - s);
    return false;
}

// The largest byte of a row of 8-bit indices, 16 at a time where SSE2 is.
std::uint8_t LargestIndex(const std::uint8_t* s, std::size_t count) {
    std::size_t i = 0;
    std::uint8_t largest = 0;
#if defined(__SSE2__) && !defined(TINTORA_NO_SIMD)
    __m128i most = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        most = _mm_max_epu8(most, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    }
    alignas(16) std::uint8_t lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), most);
    largest = *std::max_element(lanes, lanes + 16);
#endif
    for (; i < count; ++i) largest = std::max(largest, s[i]);
    return largest;
}

// Index x of a row packed at depth bits.
inline std::uint32_t PackedIndex(const std::uint8_t* s, std::uint32_t x, unsigned depth) {
    const std::size_t bit = std::size_t{x} * depth;
    return (s[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// The first index of a row beyond the palette, or width when there is none.
std::uint32_t FirstIndexBeyond(const std::uint8_t* s, const TPngPixelFormat& f) {
    const unsigned depth = f.Depth;
    if (f.PaletteSize >= (1u << depth)) return f.Width;
    if (depth == 8) {
        if (LargestIndex(s, f.Width) < f.PaletteSize) return f.Width;
        return static_cast<std::uint32_t>(
            std::find_if(s, s + f.Width, [&f](std::uint8_t i) { return i >= f.PaletteSize; }) - s);
    }
    for (std::uint32_t x = 0; x < f.Width; ++x) {
        if (PackedIndex(s, x, depth) >= f.PaletteSize) return x;
    }
    return f.Width;
}

[[noreturn]] void Fail(const TByteFile& file, const std::string& reason) {
    throw EPngDecodeError("Cannot decode the pixels of " + file.Path() + ": " + reason);
}

[[noreturn]] void FailIndex(const TByteFile& file, std::uint32_t x, std::uint32_t y,
                            std::uint32_t index, std::uint32_t paletteSize) {
    Fail(file, "the pixel at (" + UIntToStr(x) + ", " + UIntToStr(y) + ") has palette index " +
                   UIntToStr(index) + ", beyond the palette's " + UIntToStr(paletteSize) +
                   " entries");
}

}  // namespace

bool FastPngDecodeTakes(std::uint8_t colourType, std::uint8_t bitDepth, bool interlaced) {
    return bitDepth == 8 && !interlaced && colourType != 1 && colourType != 5 && colourType <= 6;
}

bool FastPngIndicesTake(std::uint8_t colourType, std::uint8_t bitDepth, bool interlaced) {
    return colourType == 3 && !interlaced &&
           (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8);
}

namespace {

// Unfilters the rows of one band and writes them as pixel words, into the
// map or, for a sink, into one row's words handed on; the row above the band
// is kept in above_.
class TRowWriter {
public:
    TRowWriter(const TByteFile& file, const TPngPixelFormat& format, TPixmap& map,
               TPixelRowSink* sink, TIndexRowSink* indices)
        : file_(file),
          format_(format),
          map_(map),
          sink_(sink),
          indices_(indices),
          bpp_(PngChannelsOf(format.ColourType)),
          rowBytes_((std::size_t{format.Width} * bpp_ * format.Depth + 7) / 8),
          above_(rowBytes_ + UnfilterSlack),
          sinkRow_(sink != nullptr ? format.Width : 0) {}

    std::size_t LineBytes() const { return 1 + rowBytes_; }

    void Write(std::uint8_t* band, std::size_t rows) {
        constexpr std::uint8_t Paeth = 4;
        const std::uint8_t* prior = above_.data();
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint8_t* line = band + r * LineBytes();
            std::uint8_t* next = line + LineBytes();
            if (r + 1 < rows && line[0] == Paeth && next[0] == Paeth &&
                UnfilterTwoPaethRows(line + 1, prior, next + 1, rowBytes_, bpp_)) {
                WriteRow(line + 1);
                WriteRow(next + 1);
                prior = next + 1;
                ++r;
                continue;
            }
            if (!UnfilterRow(line[0], line + 1, prior, rowBytes_, bpp_)) {
                Fail(file_,
                     "row " + UIntToStr(y_) + " names unknown filter type " + UIntToStr(line[0]));
            }
            WriteRow(line + 1);
            prior = line + 1;
        }
        std::memcpy(above_.data(), prior, rowBytes_);
    }

private:
    // One unfiltered row as pixel words, to the map or the sink; or as the
    // indices it stores.
    void WriteRow(const std::uint8_t* samples) {
        if (indices_ != nullptr) {
            const std::uint32_t beyond = FirstIndexBeyond(samples, format_);
            if (beyond != format_.Width) {
                FailIndex(file_, beyond, y_, PackedIndex(samples, beyond, format_.Depth),
                          format_.PaletteSize);
            }
            indices_->TakeIndices(y_, 0, samples, format_.Width);
        } else if (sink_ != nullptr) {
            WritePixels(samples, sinkRow_.data());
            sink_->TakeRow(sinkRow_.data(), sinkRow_.size());
        } else {
            WritePixels(samples, map_[y_].data());
        }
        ++y_;
    }

    void WritePixels(const std::uint8_t* s, TPixel* out) const {
        std::uint32_t at = 0;
        switch (format_.ColourType) {
            case 0:
                GreyRow(s, out, format_.Width, format_);
                break;
            case 2:
                RgbRow(s, out, format_.Width, format_);
                break;
            case 3:
                if (!PaletteRow(s, out, format_.Width, format_, &at)) {
                    FailIndex(file_, at, y_, s[at], format_.PaletteSize);
                }
                break;
            case 4:
                GreyAlphaRow(s, out, format_.Width);
                break;
            default:
                RgbaRow(s, out, format_.Width);
                break;
        }
    }

    const TByteFile& file_;
    const TPngPixelFormat& format_;
    TPixmap& map_;
    TPixelRowSink* sink_;
    TIndexRowSink* indices_;
    int bpp_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> above_;  // all zeros above the first row
    std::vector<TPixel> sinkRow_;
    std::uint32_t y_ = 0;
};

std::int64_t DecodeInTurn(TIdatInflater& inflater, TRowWriter& writer, std::uint32_t height,
                          std::size_t bandRows) {
    std::vector<std::uint8_t> band(bandRows * writer.LineBytes() + UnfilterSlack);
    for (std::uint32_t y = 0; y < height;) {
        const std::size_t rows = std::min<std::size_t>(bandRows, height - y);
        inflater.Inflate(band.data(), rows * writer.LineBytes());
        writer.Write(band.data(), rows);
        y += static_cast<std::uint32_t>(rows);
    }
    return inflater.Finish();
}

// Inflating on a thread of its own while this one unfilters and writes:
// bands pass through a ring of RingSize buffers. Errors come out in the
// order one thread would meet them: a band is written before the inflater's
// failure after it is raised.
//
// Each band's rows land in fresh pages of the map, whose faults (costly on a
// virtual machine) would fall on the writer. When the inflater is ahead and
// would wait for a free buffer, it maps the map's next pages instead, so
// the work is balanced between the two threads whichever is the slower.
class TBandPipeline {
public:
    static constexpr std::size_t RingSize = 8;

    TBandPipeline(TIdatInflater& inflater, std::uint32_t height, std::size_t bandRows,
                  std::size_t lineBytes, TPixmap& map)
        : inflater_(inflater),
          bandRows_(bandRows),
          lineBytes_(lineBytes),
          bands_((height + bandRows - 1) / bandRows),
          lastRows_(height - (bands_ - 1) * bandRows),
          map_(reinterpret_cast<std::uint8_t*>(map.data())),
          mapBytes_(map.size() * map.width() * sizeof(TPixel)),
          bandMapBytes_(bandRows * map.width() * sizeof(TPixel)) {
        for (auto& slot : ring_) slot.resize(bandRows * lineBytes + UnfilterSlack);
    }

    // Runs the inflater's side; false when no helper could be made.
    bool Start() {
        running_ = helper_.Start([this] { Produce(); });
        return running_;
    }

    std::int64_t Consume(TRowWriter& writer) {
        try {
            for (std::size_t band = 0; band < bands_; ++band) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [&] { return filled_ > band || failure_; });
                    if (filled_ <= band) break;  // the inflater failed before this band
                }
                writer.Write(ring_[band % RingSize].data(), RowsOf(band));
                std::lock_guard<std::mutex> lock(mutex_);
                written_ = band + 1;
                changed_.notify_all();
            }
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return finished_ || failure_; });
        } catch (...) {
            Stop();
            throw;
        }
        helper_.JoinAll();
        running_ = false;
        if (failure_) std::rethrow_exception(failure_);
        return runEnd_;
    }

    // The inflater may be waiting for a free band: it is told to stop
    // before it is joined.
    ~TBandPipeline() {
        if (running_) Stop();
    }

private:
    std::size_t RowsOf(std::size_t band) const {
        return band + 1 == bands_ ? lastRows_ : bandRows_;
    }

    void Produce() {
        try {
            for (std::size_t band = 0; band < bands_; ++band) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    while (!(band < written_ + RingSize || stop_)) {
                        if (!MapAhead(lock)) changed_.wait(lock);
                    }
                    if (stop_) return;
                }
                inflater_.Inflate(ring_[band % RingSize].data(), RowsOf(band) * lineBytes_);
                std::lock_guard<std::mutex> lock(mutex_);
                filled_ = band + 1;
                changed_.notify_all();
            }
            const std::int64_t end = inflater_.Finish();
            std::lock_guard<std::mutex> lock(mutex_);
            runEnd_ = end;
            finished_ = true;
            changed_.notify_all();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    // Maps the next pages the writer will fill, with the lock let go
    // meanwhile; false when there is nothing left to map.
    bool MapAhead(std::unique_lock<std::mutex>& lock) {
        const std::size_t from = std::max(mappedTo_, written_ * bandMapBytes_);
        if (from >= mapBytes_) return false;
        const std::size_t to = std::min(mapBytes_, (from / kMapAheadStep + 1) * kMapAheadStep);
        lock.unlock();
        const bool mapped = MapPagesForWriting(map_ + from, to - from);
        lock.lock();
        mappedTo_ = mapped ? to : mapBytes_;
        return true;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            changed_.notify_all();
        }
        helper_.JoinAll();
        running_ = false;
    }

    TIdatInflater& inflater_;
    std::size_t bandRows_;
    std::size_t lineBytes_;
    std::size_t bands_;
    std::size_t lastRows_;
    std::vector<std::uint8_t> ring_[RingSize];
    THelperThreads helper_{1};
    bool running_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t filled_ = 0;   // bands inflated
    std::size_t written_ = 0;  // bands written, their buffers free again
    bool finished_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::int64_t runEnd_ = -1;
    std::uint8_t* map_;
    std::size_t mapBytes_;
    std::size_t bandMapBytes_;
    std::size_t mappedTo_ = 0;  // bytes of the map from its start mapped ahead
};

}  // namespace

std::int64_t DecodePngRowsFast(const TByteFile& file, std::int64_t firstIdat,
                               const TPngPixelFormat& format, TPixmap& map, unsigned threads,
                               TPixelRowSink* rows, TIndexRowSink* indices) {
    TRowWriter writer(file, format, map, rows, indices);
    const std::uint64_t needed = std::uint64_t{format.Height} * writer.LineBytes();
    TIdatInflater inflater(file, firstIdat, needed);
    const std::size_t bandRows =
        std::clamp<std::size_t>(PngBands.BandBytes / writer.LineBytes(), 1, format.Height);
    if (threads > 1 && needed >= PngBands.PipelineFrom) {
        TBandPipeline pipeline(inflater, format.Height, bandRows, writer.LineBytes(), map);
        if (pipeline.Start()) return pipeline.Consume(writer);
    }
    return DecodeInTurn(inflater, writer, format.Height, bandRows);
}

}  // namespace tintora
