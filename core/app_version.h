#pragma once
// The application's version: the About dialog shows it and `zendrel-cli --version` prints it.

namespace zendrel {

inline constexpr const char* kAppVersion = "1.3.0";

} // namespace zendrel
