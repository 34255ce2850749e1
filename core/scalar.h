#pragma once
// A standalone scalar value (string, number, boolean or null), as edited and saved.
// Strings are WTF-8: UTF-8 that may also encode lone surrogates from \u escapes.

#include "core/value_kind.h"

#include <string>

namespace zendrel {

struct Scalar {
    ValueKind kind = ValueKind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    // A number's text as the file wrote it, kept where its number text would say another number
    // (1e400, integers beyond 2^53, more digits than a double holds); empty otherwise. A save
    // writes it back instead of the number's JSON text.
    std::string literal;

    static Scalar null() { return {}; }
    static Scalar fromBool(bool b) { Scalar s; s.kind = ValueKind::Boolean; s.boolean = b; return s; }
    static Scalar fromNumber(double n) { Scalar s; s.kind = ValueKind::Number; s.number = n; return s; }
    static Scalar fromString(std::string text) { Scalar s; s.kind = ValueKind::String; s.string = std::move(text); return s; }

    // Same kind and equal: numbers by numeric value (1 == 1.0, 0 == -0), strings by content;
    // the literal is not compared.
    bool sameValue(const Scalar& other) const;
};

} // namespace zendrel
