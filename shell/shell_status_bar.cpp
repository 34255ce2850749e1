#include "shell/shell_status_bar.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

namespace zendrel {

namespace {

QLabel* field(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

ShellStatusBar::ShellStatusBar(QWidget* parent)
    : QWidget(parent)
    , m_info(field("statusInfo"))
    , m_path(field("statusPath"))
    , m_count(field("statusCount"))
{
    setObjectName(QStringLiteral("statusBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_path->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_info->setProperty("muted", true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(18);
    layout->addWidget(m_info, 2);
    layout->addWidget(m_path, 5);
    layout->addWidget(m_count, 2);
    setFixedHeight(24);
}

void ShellStatusBar::setFields(const QString& info, const QString& path, const QString& count)
{
    m_info->setText(info);
    m_info->setToolTip(info);
    m_path->setText(path);
    m_path->setToolTip(path);
    m_count->setText(count);
}

} // namespace zendrel
