#include "formats/png/png_unfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && !defined(TINTORA_NO_SIMD)
#define TINTORA_UNFILTER_SSE2 1
#include <emmintrin.h>
#endif

namespace tintora {

namespace {

enum : std::uint8_t { FilterNone, FilterSub, FilterUp, FilterAverage, FilterPaeth };

void UpScalar(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
}

void SubScalar(std::uint8_t* row, std::size_t length, int bpp) {
    for (std::size_t i = static_cast<std::size_t>(bpp); i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
    }
}

void AverageScalar(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bpp) {
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(bpp), length);
    for (std::size_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i] / 2);
    for (std::size_t i = first; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + (row[i - bpp] + prior[i]) / 2);
    }
}

inline std::uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

void PaethScalar(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bpp) {
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(bpp), length);
    // With a = c = 0 the predictor is the byte above.
    for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    for (std::size_t i = first; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] +
                                           PaethPredictor(row[i - bpp], prior[i], prior[i - bpp]));
    }
}

#ifdef TINTORA_UNFILTER_SSE2

// One pixel of 3 or 4 bytes in the low lanes; the slack past the row's end
// makes the fourth byte of a 3-byte pixel safe to load and to store back
// (it is stored with its own value plus nothing it depends on: see Store).
inline __m128i Load(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Stores the pixel's bpp bytes only, so a 3-byte pixel never overwrites the
// next pixel's still-filtered first byte.
inline void Store(std::uint8_t* p, __m128i v, int bpp) {
    const std::int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, static_cast<std::size_t>(bpp));
}

void UpSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) {
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
    UpScalar(row + i, prior + i, length - i);
}

void SubSse2(std::uint8_t* row, std::size_t length, int bpp) {
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + bpp <= length; i += bpp) {
        a = _mm_add_epi8(Load(row + i), a);
        Store(row + i, a, bpp);
    }
}

void AverageSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bpp) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + bpp <= length; i += bpp) {
        const __m128i b = Load(prior + i);
        // avg_epu8 rounds up; the filter's mean rounds down.
        const __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(Load(row + i), mean);
        Store(row + i, a, bpp);
    }
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// One pixel of a Paeth row at p: b is the pixel above it, a the pixel
// before it and c the one above that, as 16-bit lanes (a and c zero at the
// row's start); a and c are moved on. Samples are widened to 16 bits so
// that a + b - 2c cannot wrap.
inline void PaethPixel(std::uint8_t* p, __m128i b, __m128i& a, __m128i& c, int bpp) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pa = Abs16(_mm_sub_epi16(b, c));
    const __m128i pb = Abs16(_mm_sub_epi16(a, c));
    const __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    // a where pa <= pb and pa <= pc, else b where pb <= pc, else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i takeC = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(takeC, b), _mm_and_si128(takeC, c));
    const __m128i predictor = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
    const __m128i x = _mm_add_epi8(Load(p), _mm_packus_epi16(predictor, zero));
    Store(p, x, bpp);
    a = _mm_unpacklo_epi8(x, zero);
    c = b;
}

inline __m128i Widened(const std::uint8_t* p) {
    return _mm_unpacklo_epi8(Load(p), _mm_setzero_si128());
}

void PaethSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t length, int bpp) {
    __m128i a = _mm_setzero_si128();
    __m128i c = a;
    for (std::size_t i = 0; i + bpp <= length; i += bpp) {
        PaethPixel(row + i, Widened(prior + i), a, c, bpp);
    }
}

// Each pixel waits for the one before it, a chain of a dozen steps. Two
// Paeth rows in a row are two chains: the lower row's pixel i needs only
// the upper row's pixels i - 1 and i, so it runs one pixel behind and the
// processor works on both at once. The upper pixel it needs is taken from
// the register it was just computed in: reading it back from memory right
// after its 3-byte store would stall every pixel.
void PaethTwoRowsSse2(std::uint8_t* upper, const std::uint8_t* prior, std::uint8_t* lower,
                      std::size_t length, int bpp) {
    __m128i aUpper = _mm_setzero_si128();
    __m128i cUpper = aUpper;
    __m128i aLower = aUpper;
    __m128i cLower = aUpper;
    PaethPixel(upper, Widened(prior), aUpper, cUpper, bpp);
    std::size_t i = bpp;
    for (; i + bpp <= length; i += bpp) {
        const __m128i above = aUpper;  // upper pixel i - 1, unfiltered
        PaethPixel(upper + i, Widened(prior + i), aUpper, cUpper, bpp);
        PaethPixel(lower + i - bpp, above, aLower, cLower, bpp);
    }
    PaethPixel(lower + i - bpp, aUpper, aLower, cLower, bpp);
}

#endif

}  // namespace

bool UnfilterRowScalar(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior,
                       std::size_t length, int bpp) {
    switch (filter) {
        case FilterNone:
            return true;
        case FilterSub:
            SubScalar(row, length, bpp);
            return true;
        case FilterUp:
            UpScalar(row, prior, length);
            return true;
        case FilterAverage:
            AverageScalar(row, prior, length, bpp);
            return true;
        case FilterPaeth:
            PaethScalar(row, prior, length, bpp);
            return true;
        default:
            return false;
    }
}

bool UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior,
                 std::size_t length, int bpp) {
#ifdef TINTORA_UNFILTER_SSE2
    if (filter == FilterUp) {
        UpSse2(row, prior, length);
        return true;
    }
    if (bpp == 3 || bpp == 4) {
        switch (filter) {
            case FilterSub:
                SubSse2(row, length, bpp);
                return true;
            case FilterAverage:
                AverageSse2(row, prior, length, bpp);
                return true;
            case FilterPaeth:
                PaethSse2(row, prior, length, bpp);
                return true;
            default:
                break;
        }
    }
#endif
    return UnfilterRowScalar(filter, row, prior, length, bpp);
}

bool UnfilterTwoPaethRows(std::uint8_t* upper, const std::uint8_t* prior, std::uint8_t* lower,
                          std::size_t length, int bpp) {
#ifdef TINTORA_UNFILTER_SSE2
    if (bpp == 3 || bpp == 4) {
        PaethTwoRowsSse2(upper, prior, lower, length, bpp);
        return true;
    }
#endif
    (void)upper;
    (void)prior;
    (void)lower;
    (void)length;
    (void)bpp;
    return false;
}

}  // namespace tintora
