#pragma once
// Exact `multipleOf`: a number is a multiple of a divisor when the decimal values of their
// shortest number texts divide, so 19.99 is a multiple of 0.01 although the doubles are not.

#include <cstdint>

namespace zendrel {

// |value| = digits x 10^exponent, from the shortest digits that read back as the double.
struct DecimalNumber {
    std::uint64_t digits = 0;
    int exponent = 0;
    bool finite = false;
};

DecimalNumber decimalOf(double value);

// Whether `value` is an integer multiple of the (positive, finite) divisor. An infinite value is not.
bool isMultipleOf(double value, const DecimalNumber& divisor);

} // namespace zendrel
