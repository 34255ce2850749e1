/*
 * Produces well-formed UTF-8 from WTF-8 by finding each 0xED lead byte and replacing the
 * three-byte surrogate it begins with U+FFFD, copying the runs between unchanged; cuts by UTF-16
 * units are left to wtf8::prefixBytes.
 */
#include "analysis/export/well_formed_text.h"

#include "core/wtf8.h"

namespace zendrel {

bool surrogateAt(std::string_view wtf8, std::size_t pos)
{
    // Three bytes must remain, and a second byte from 0xA0 up after 0xED encodes U+D800 to U+DFFF.
    return pos + 2 < wtf8.size() && static_cast<unsigned char>(wtf8[pos]) == 0xED
        && static_cast<unsigned char>(wtf8[pos + 1]) >= 0xA0;
}

void appendWellFormed(std::string& out, std::string_view wtf8)
{
    std::size_t start = 0, pos = wtf8.find('\xED');
    while (pos != std::string_view::npos) {
        if (surrogateAt(wtf8, pos)) {
            out.append(wtf8.substr(start, pos - start)).append("\xEF\xBF\xBD");
            start = pos + 3;
            pos = wtf8.find('\xED', start);
        } else {
            pos = wtf8.find('\xED', pos + 1);
        }
    }
    out.append(wtf8.substr(start));
}

std::string wellFormed(std::string_view wtf8)
{
    std::string out;
    out.reserve(wtf8.size());
    appendWellFormed(out, wtf8);
    return out;
}

std::string_view cutBeforeUnits(std::string_view text, std::size_t units)
{
    return text.substr(0, wtf8::prefixBytes(text, units));
}

} // namespace zendrel
