// multipleOf decides on the decimal values of the two numbers' shortest texts.

#include "analysis/validation/decimal_multiple.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zendrel;

TEST(SchemaMultipleOf, DecidesOnDecimalValues)
{
    // Infinity has no decimal text, so it is never a multiple.
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double value, divisor;
        bool multiple;
    };
    // 0.3 over 0.1 holds because the check uses the shortest decimal texts, not binary remainders.
    // Zero and negative zero are multiples of anything. 123456789012345680000.0 prints with
    // trailing zeros, so it divides by 10.
    const Row rows[] = {
        {19.99, 0.01, true},   {0.03, 0.01, true},      {-19.99, 0.01, true},     {0.3, 0.1, true},
        {0.7, 0.1, true},      {4.5, 1.5, true},        {35, 1.5, false},         {0.0075, 0.0001, true},
        {0.00751, 0.0001, false}, {19.999, 0.01, false}, {1e308, 0.5, true},      {1e308, 0.123456789, false},
        {12391239123, 1e-8, true}, {1e21, 1e20, true},   {1e20, 1e21, false},      {5e-324, 5e-324, true},
        {0, 0.3, true},        {-0.0, 7, true},         {inf, 1, false},          {123456789012345680000.0, 10, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isMultipleOf(row.value, decimalOf(row.divisor)), row.multiple) << row.value << " / " << row.divisor;
}

TEST(SchemaMultipleOf, ReadsTheShortestDigitsAndTheirExponent)
{
    // 1.5e-7 has the shortest digits 15, so it reads as 15 × 10^-8.
    DecimalNumber d = decimalOf(1.5e-7);
    EXPECT_EQ(d.digits, 15u);
    EXPECT_EQ(d.exponent, -8);
    d = decimalOf(1e308);
    EXPECT_EQ(d.digits, 1u);
    EXPECT_EQ(d.exponent, 308);
    // The trailing zeros of 12300 move into the exponent, giving 123 × 10^2. The sign is not part
    // of digits.
    d = decimalOf(-12300);
    EXPECT_EQ(d.digits, 123u);
    EXPECT_EQ(d.exponent, 2);
}
