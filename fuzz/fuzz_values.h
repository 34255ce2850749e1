#pragma once
// Values drawn from the fuzzer's bytes in the forms the application produces them.

#include "fuzz_check.h"

#include "core/scalar.h"
#include "core/wtf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>

namespace zendrel::fuzz {

// Text as the window hands it over: any UTF-16 code units (lone surrogates included), as WTF-8.
inline std::string drawText(FuzzedDataProvider& data, std::size_t maxUnits)
{
    std::u16string units;
    std::size_t count = data.ConsumeIntegralInRange<std::size_t>(0, maxUnits);
    for (std::size_t i = 0; i < count && data.remaining_bytes() > 0; ++i) {
        // Mostly ASCII, with JSON's special characters, surrogates and the rest of the plane.
        switch (data.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: units.push_back(char16_t(data.ConsumeIntegralInRange<int>(0x20, 0x7E))); break;
        case 1: units.push_back(char16_t(data.PickValueInArray({0x00, 0x08, 0x0A, 0x0D, 0x1F, 0x22, 0x5C, 0x7F, 0x2028, 0xFEFF}))); break;
        case 2: units.push_back(char16_t(data.ConsumeIntegralInRange<int>(0xD800, 0xDFFF))); break;
        default: units.push_back(data.ConsumeIntegral<char16_t>()); break;
        }
    }
    return wtf8::fromUtf16(units);
}

// A finite double: small integers, fractions, extremes and signed zeros alike.
inline double drawNumber(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return double(data.ConsumeIntegralInRange<long long>(-1000000, 1000000));
    case 1: return data.PickValueInArray({0.0, -0.0, 0.1, 1e-320, 5e-324, 1.7976931348623157e308, -1e22, 9007199254740993.0});
    default: {
        double d = data.ConsumeFloatingPoint<double>();
        return std::isfinite(d) ? d : 0.0;
    }
    }
}

inline Scalar drawScalar(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return Scalar::fromString(drawText(data, 24));
    case 1: return Scalar::fromNumber(drawNumber(data));
    case 2: return Scalar::fromBool(data.ConsumeBool());
    default: return Scalar::null();
    }
}

} // namespace zendrel::fuzz
