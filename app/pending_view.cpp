/*
 * A placeholder page: a centred, muted label naming the missing view, plus the two flags it
 * reports back.
 */
#include "app/pending_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zendrel {

PendingView::PendingView(const QString& name, bool expands, bool findsMatches)
    : m_expands(expands)
    , m_findsMatches(findsMatches)
{
    setObjectName(QStringLiteral("contentPanel"));
    // Needed for a stylesheet background to paint on a plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    auto* label = new QLabel(QStringLiteral("The %1 view is not part of this build.").arg(name));
    label->setProperty("muted", true);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

} // namespace zendrel
