#pragma once
// The page of a view mode whose view has not been built into the program yet: it says so, and
// answers the toolbar as that view will (whether it expands, whether the bars work on it).

#include "views/document_view.h"

#include <QWidget>

namespace zendrel {

class PendingView : public QWidget, public DocumentView {
    Q_OBJECT
public:
    PendingView(const QString& name, bool expands, bool findsMatches);

    QWidget* widget() override { return this; }
    void render() override {}
    void setDark(bool) override {}
    void setMarks(ViewMarks) override {}
    bool expands() const override { return m_expands; }
    bool findsMatches() const override { return m_findsMatches; }

private:
    bool m_expands;
    bool m_findsMatches;
};

} // namespace zendrel
