/*
 * Converts text between the engine's WTF-8 strings and QString through the core codec on UTF-16
 * code units. Pure-ASCII input skips the decode, because widening bytes below 0x80 as Latin-1
 * gives the same characters.
 */
#include "host/qt_wtf8.h"

#include "core/wtf8.h"

#include <algorithm>

namespace zendrel {

QString toQString(std::string_view wtf8Text)
{
    // Most keys and values are ASCII: no decoding pass for them.
    if (std::all_of(wtf8Text.begin(), wtf8Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(wtf8Text.data(), qsizetype(wtf8Text.size()));
    const std::u16string units = wtf8::toUtf16(wtf8Text);
    return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

std::string toWtf8(const QString& text)
{
    return wtf8::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

} // namespace zendrel
