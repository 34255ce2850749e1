#pragma once
// Text between the engine's strings (WTF-8: UTF-8 that may hold lone surrogates from `\u`
// escapes) and Qt's UTF-16 strings. Lone surrogates survive both ways, so a key or value shown,
// typed or sent comes back as it was.

#include <QString>

#include <string>
#include <string_view>

namespace zendrel {

QString toQString(std::string_view wtf8);
std::string toWtf8(const QString& text);

} // namespace zendrel
