#pragma once
// A Document store read from JSON text written in a test; a text that does not parse fails the test.

#include "core/read_document.h"

#include <gtest/gtest.h>

#include <string>

namespace zendrel::testing {

inline DocumentStore parseJson(const std::string& json)
{
    ReadResult result = readDocument("t.json", std::string_view(json));
    if (!result.store) {
        ADD_FAILURE() << "parse failed: " << json.substr(0, 200);
        result = readDocument("t.json", std::string_view("null"));
    }
    return std::move(*result.store);
}

} // namespace zendrel::testing
