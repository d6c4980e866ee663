#pragma once
#include <string>

#include "platform/exceptions.h"

namespace tintora {

class ECommonError : public Exception {
public:
    using Exception::Exception;
};

class ECommonMathError : public ECommonError {
public:
    using ECommonError::ECommonError;
};

class EIncompatibleMatrixDimensions : public ECommonMathError {
public:
    EIncompatibleMatrixDimensions()
        : ECommonMathError(
              "When multiplying two matrices, the second matrix must have as many rows as the "
              "first matrix has columns.") {}
};

}  // namespace tintora
