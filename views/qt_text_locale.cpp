#include "views/qt_text_locale.h"

#include "core/wtf8.h"
#include "host/qt_wtf8.h"

#include <algorithm>

namespace zendrel {

namespace {

// The base letters of a text: decomposed, with the combining marks dropped.
QString baseLetters(const QString& text)
{
    QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out;
}

} // namespace

QtTextLocale::QtTextLocale(const QLocale& locale) : m_locale(locale), m_collator(locale)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

std::string QtTextLocale::groupDigits(std::uint64_t n) const
{
    return m_locale.toString(qulonglong(n)).toStdString();
}

int QtTextLocale::compareBase(std::string_view a, std::string_view b) const
{
    return m_collator.compare(baseLetters(toQString(a)), baseLetters(toQString(b)));
}

void QtTextLocale::sortByBase(const std::vector<std::string_view>& texts, std::vector<std::uint32_t>& order,
                              const std::function<bool(std::uint32_t, std::uint32_t)>& tie) const
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (std::string_view text : texts)
        keys.push_back(m_collator.sortKey(baseLetters(toQString(text))));
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : tie(a, b);
    });
}

std::string QtTextLocale::toLower(std::string_view text) const
{
    return toWtf8(m_locale.toLower(toQString(text)));
}

} // namespace zendrel
