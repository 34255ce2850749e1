/*
 * Implements TextLocale with a Qt locale: QLocale groups digits and lower-cases, and a
 * case-insensitive QCollator compares texts after their accents are removed.
 */
#include "views/qt_text_locale.h"

#include "host/qt_wtf8.h"

namespace zendrel {

namespace {

// The base letters of a text: decomposed, with the combining marks dropped.
QString baseLetters(const QString& text)
{
    // Form D splits an accented letter into its base letter followed by non-spacing marks, so
    // dropping the marks turns "é" into "e".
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
    // Case is ignored here, and baseLetters removes accents, so compareBase treats "Éa" and "ea"
    // as equal.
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

std::string QtTextLocale::toLower(std::string_view text) const
{
    return toWtf8(m_locale.toLower(toQString(text)));
}

} // namespace zendrel
