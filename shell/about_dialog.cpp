#include "shell/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendrel {

AboutDialog::AboutDialog(QWidget* window)
    : OverlayPanel(window)
    , m_close(new QPushButton(QStringLiteral("Close")))
{
    setObjectName(QStringLiteral("aboutDialog"));
    auto* title = new QLabel(QStringLiteral("Zendrel"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    auto* version = new QLabel(QStringLiteral("Version %1").arg(QLatin1String(kAppVersion)));
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* line = new QLabel(QStringLiteral("A fast desktop viewer-editor for large local JSON files."));
    line->setProperty("muted", true);
    m_close->setProperty("primary", true);
    m_close->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    boxLayout()->addWidget(title);
    boxLayout()->addWidget(version);
    boxLayout()->addWidget(line);
    boxLayout()->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(this, &OverlayPanel::outsideClicked, this, &QWidget::close);
}

} // namespace zendrel
