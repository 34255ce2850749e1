/*
 * Fills the overlay panel with a title, a version line built from kAppVersion, a muted one-line
 * description and a close row. The Close button is made in the initializer so closeButton returns
 * it.
 */
#include "shell/about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendrel {

AboutDialog::AboutDialog(QWidget* window)
    : OverlayPanel(window)
    , m_close(new QPushButton(QStringLiteral("Close")))
{
    setObjectName(QStringLiteral("aboutDialog"));
    QLabel* title = makeTitle(QStringLiteral("Zendrel"));
    auto* version = new QLabel(QStringLiteral("Version %1").arg(QLatin1String(kAppVersion)));
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* line = new QLabel(QStringLiteral("A fast desktop viewer-editor for large local JSON files."));
    line->setProperty("muted", true);
    boxLayout()->addWidget(title);
    boxLayout()->addWidget(version);
    boxLayout()->addWidget(line);
    addCloseRow(m_close);
}

} // namespace zendrel
