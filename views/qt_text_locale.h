#pragma once
// The views' locale services from the user's Qt locale: QLocale digit grouping and
// lower-casing, QCollator order ignoring case and accents.

#include "tables/text_locale.h"

#include <QCollator>
#include <QLocale>

namespace zendrel {

class QtTextLocale : public TextLocale {
public:
    explicit QtTextLocale(const QLocale& locale = QLocale());
    std::string groupDigits(std::uint64_t n) const override;
    int compareBase(std::string_view a, std::string_view b) const override;
    std::string toLower(std::string_view text) const override;

private:
    QLocale m_locale;
    QCollator m_collator;
};

} // namespace zendrel
