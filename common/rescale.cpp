#include "common/rescale.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace tintora {

void CreateRealMatrix(std::int32_t Rows, std::int32_t Cols, TRealMatrix& M, long double Value) {
    if (Rows < 0 || Cols < 0) throw ERangeError();
    M.assign(static_cast<std::size_t>(Rows), TRealVector(static_cast<std::size_t>(Cols), Value));
}

namespace {

// The product with every step rounded to extended precision, written into
// r, which must not alias v; v's length is the caller's to check.
void MultiplyInto(const TRealMatrix& M, const TRealVector& v, TRealVector& r) {
    r.resize(M.size());
    for (std::size_t i = 0; i < M.size(); ++i) {
        long double sum = 0;
        for (std::size_t k = 0; k < M[i].size() && k < v.size(); ++k) {
            sum = M[i][k] * v[k] + sum;
        }
        r[i] = sum;
    }
}

// Round(size x factor) to the nearest integer, halves to even.
std::int32_t ScaledSize(std::int32_t size, long double factor) {
    const long double product = static_cast<long double>(size) * factor;
    const long double rounded = std::nearbyint(product);  // default mode: ties to even
    if (std::isnan(rounded) || rounded < 0) throw ERangeError();
    if (rounded > static_cast<long double>(std::numeric_limits<std::int32_t>::max())) {
        throw EOutOfMemory("A rescaled picture of " + FloatToStr(rounded) +
                           " pixels a side is larger than the limit");
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t TruncIntoRange(long double position, std::int32_t size) {
    const long double truncated = std::trunc(position);
    if (!(truncated >= 0)) return 0;  // NaN too
    if (truncated >= static_cast<long double>(size)) return size - 1;
    return static_cast<std::int32_t>(truncated);
}

}  // namespace

void MultiplyMatrixVector(const TRealMatrix& M, const TRealVector& v, TRealVector& r) {
    const std::size_t cols = M.empty() ? 0 : M[0].size();
    if (v.size() != cols) throw EIncompatibleMatrixDimensions();
    TRealVector result;
    MultiplyInto(M, v, result);
    r = std::move(result);
}

void RescalePixmap(const TPixmap& Source, TPixmap& Dest, long double HFactor, long double VFactor) {
    const std::int32_t W = PixmapWidth(Source);
    const std::int32_t H = PixmapHeight(Source);
    const std::int32_t W2 = ScaledSize(W, HFactor);
    const std::int32_t H2 = ScaledSize(H, VFactor);
    const long double cxS = static_cast<long double>(W) / 2;
    const long double cyS = static_cast<long double>(H) / 2;
    const long double cxD = static_cast<long double>(W2) / 2;
    const long double cyD = static_cast<long double>(H2) / 2;

    // The result is built aside and handed over at the end, so Source may be
    // the very map that Dest names.
    TPixmap result;
    CreateFilledPixmap(H2, W2, 0, result);
    if (HFactor == 0 || VFactor == 0) {
        Dest = std::move(result);
        throw EZeroDivide();
    }
    TRealMatrix M;
    CreateRealMatrix(2, 2, M, 0);
    M[0][0] = 1 / HFactor;
    M[1][1] = 1 / VFactor;
    if (W == 0 || H == 0) {
        Dest = std::move(result);
        return;
    }

    // The back-mapped column depends on x' alone and the row on y' alone,
    // so each is computed once per column and once per row, with exactly
    // the arithmetic of the per-pixel product.
    std::vector<std::int32_t> sourceColumn(static_cast<std::size_t>(W2));
    std::vector<std::int32_t> sourceRow(static_cast<std::size_t>(H2));
    TRealVector v(2);
    TRealVector r(2);
    for (std::int32_t x = 0; x < W2; ++x) {
        v[0] = static_cast<long double>(x) - cxD;
        v[1] = 0;
        MultiplyInto(M, v, r);
        sourceColumn[static_cast<std::size_t>(x)] = TruncIntoRange(r[0] + cxS, W);
    }
    for (std::int32_t y = 0; y < H2; ++y) {
        v[0] = 0;
        v[1] = cyD - static_cast<long double>(y);
        MultiplyInto(M, v, r);
        sourceRow[static_cast<std::size_t>(y)] = TruncIntoRange(cyS - r[1], H);
    }
    for (std::int32_t y = 0; y < H2; ++y) {
        const TConstPixelRowRef from =
            Source[static_cast<std::size_t>(sourceRow[static_cast<std::size_t>(y)])];
        const TPixelRowRef to = result[static_cast<std::size_t>(y)];
        for (std::int32_t x = 0; x < W2; ++x) {
            to[static_cast<std::size_t>(x)] =
                from[static_cast<std::size_t>(sourceColumn[static_cast<std::size_t>(x)])];
        }
    }
    Dest = std::move(result);
}

}  // namespace tintora
