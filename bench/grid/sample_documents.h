#pragma once
// Generated JSON documents for the grid benchmark and screenshots.

#include <string>

namespace zendrel::samples {

// A root object with a table of `rows` records (about 10 values each) and a small config.
std::string records(int rows);
// A deeply nested configuration object.
std::string deepConfig();

} // namespace zendrel::samples
