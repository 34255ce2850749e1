#include "app/pending_view.h"

#include "views/grid_model.h"
#include "views/qt_text_locale.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zendrel {

PendingView::PendingView(const QString& name, bool expands, bool findsMatches)
    : m_expands(expands)
    , m_findsMatches(findsMatches)
{
    setObjectName(QStringLiteral("contentPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto* label = new QLabel(QStringLiteral("The %1 view is not part of this build.").arg(name));
    label->setProperty("muted", true);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

} // namespace zendrel

namespace zendrel {

PendingTreeView::PendingTreeView(const DocumentStore& store, ViewState& state, ViewStatus& status)
    : PendingView(QStringLiteral("tree"), true, false)
    , m_store(store)
    , m_state(state)
    , m_status(status)
{
}

void PendingTreeView::expandAll()
{
    if (!hooks.ask || descendantCount(m_store, m_store.root(), kExpandAllThreshold) <= kExpandAllThreshold) {
        expandFully();
        return;
    }
    QPointer<PendingTreeView> self(this);
    hooks.ask(QStringLiteral("Expand all?"), QString::fromStdString(expandAllQuestionText(QtTextLocale())),
              QStringLiteral("Expand anyway"), [self] {
                  if (self)
                      self->expandFully();
              });
}

void PendingTreeView::expandFully()
{
    const std::size_t closed = fullExpansion(m_store, Path{}, m_state);
    m_status.info = expandAllNotice(closed, QtTextLocale());
    if (hooks.refreshCommands)
        hooks.refreshCommands();
}

void PendingTreeView::collapseAll()
{
    m_status.info.clear();
    collapseAllOf(m_state);
    if (hooks.refreshCommands)
        hooks.refreshCommands();
}

} // namespace zendrel
