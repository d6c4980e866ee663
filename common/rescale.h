#pragma once
// Stretching a pixel map about its centre by two independent factors, with
// nearest-sample lookup, and the small extended-precision matrix arithmetic
// behind it.
#include <cstdint>
#include <vector>

#include "common/common_errors.h"
#include "common/pixmap.h"

namespace tintora {

static_assert(sizeof(long double) >= 10, "rescaling needs 80-bit extended reals");

using TRealVector = std::vector<long double>;
using TRealMatrix = std::vector<TRealVector>;

void CreateRealMatrix(std::int32_t Rows, std::int32_t Cols, TRealMatrix& M, long double Value);
// r := M x v. Raises EIncompatibleMatrixDimensions (r untouched) when v's
// length differs from M's column count; r may be the same object as v.
void MultiplyMatrixVector(const TRealMatrix& M, const TRealVector& v, TRealVector& r);

// Dest := Source stretched to Round(W x HFactor) x Round(H x VFactor)
// (ties to even). Source positions are clamped into the source, so factors
// below 1 never read outside it. A factor of 0 raises EZeroDivide, a
// negative size ERangeError, a size over the ceiling EOutOfMemory.
void RescalePixmap(const TPixmap& Source, TPixmap& Dest, long double HFactor, long double VFactor);

}  // namespace tintora
