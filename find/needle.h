#pragma once
// A search text lower-cased once, and the test whether the lower case of another text contains
// it (UTF-16 code units compared). Texts of ASCII letters are tested without lower-casing them.

#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

class Needle {
public:
    // `text` is WTF-8; bytes that are not are read as U+FFFD.
    explicit Needle(std::string_view text);

    bool empty() const { return m_lowered.empty(); }
    // The needle lower-cased, as WTF-8.
    const std::string& lowered() const { return m_lowered; }
    bool isAscii() const { return m_ascii; }

    // True when the lower case of `wtf8` contains the needle.
    bool foundIn(std::string_view wtf8) const
    {
        if (m_lowered.empty()) return true;
        if (!m_ascii) return foundNonAscii(wtf8);
        // An ASCII needle is looked for with the text's ASCII letters lowered in place.
        Scan scan = scanAscii(wtf8);
        return scan == Scan::Found || (scan == Scan::AbsentNonAscii && foundAfterAsciiScan(wtf8));
    }
    // The same for a text known to be ASCII (a number text, `true`).
    bool foundInAsciiText(std::string_view ascii) const
    {
        return m_ascii && (m_lowered.empty() || scanAscii(ascii) == Scan::Found);
    }

private:
    enum class Scan { Found, Absent, AbsentNonAscii };
    bool foundAfterAsciiScan(std::string_view wtf8) const;
    bool foundNonAscii(std::string_view wtf8) const;
    // Looks for an ASCII needle with the text's ASCII letters lowered in place.
    Scan scanAscii(std::string_view text) const;
    bool foundByLowerCasing(std::string_view wtf8) const;

    std::string m_lowered;
    std::u16string m_lowered16; // only when the needle holds a lone surrogate
    std::vector<std::string> m_sources; // non-ASCII needles: what lowers to one of their characters
    bool m_ascii = true;
    mutable std::string m_scratch;
};

} // namespace zendrel
