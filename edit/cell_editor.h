#pragma once
// The one-line editor box opened over a scalar value cell: a monospace input, a type badge and
// an error line. It lives in a scroll area's viewport and keeps its place in the content.

#include "core/edit_journal.h"
#include "core/path.h"
#include "views/view_palette.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QLabel;
class QLineEdit;

namespace zendrel {

// The badge text for an input: STRING, NUMBER, BOOLEAN, NULL or INVALID.
QString entryBadgeText(const QString& text);

class CellEditor : public QFrame {
    Q_OBJECT
public:
    // Takes the input's text; returns the failure text, or nothing when the value was taken.
    using Commit = std::function<std::optional<QString>(const QString& text)>;

    // Opens over `cellRect` (viewport coordinates of `area`) with `text` selected and focused.
    CellEditor(QAbstractScrollArea* area, const QRect& cellRect, const QString& text,
               const ViewPalette& palette, Commit commit);

    QLineEdit* input() const { return m_input; }
    QLabel* badge() const { return m_badge; }
    QLabel* errorLine() const { return m_error; }
    bool isClosed() const { return m_closed; }
    // The cell's top-left corner in content coordinates.
    QPoint contentPos() const { return m_contentPos; }

    // Enter: commits; closes on success, shows the failure and stays open otherwise.
    void commit();
    // Closes without committing (Escape, focus loss, a tab switch). Only the first call counts.
    void cancel();

signals:
    // Emitted once, when the box goes; `committed` tells whether a value was taken.
    void closed(bool committed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);
    void place();
    void finish(bool committed);

    QPointer<QAbstractScrollArea> m_area;
    QPoint m_contentPos;
    ViewPalette m_palette;
    Commit m_commit;
    QLineEdit* m_input;
    QLabel* m_badge;
    QLabel* m_error;
    bool m_closed = false;
};

// Keeps at most one cell editor open and commits its entries through a journal.
class CellEditorHost : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& text)> infoToast;
        // After a commit that changed the document: the shell refreshes views and commands.
        std::function<void()> afterEdit;
    };

    explicit CellEditorHost(Hooks hooks, QObject* parent = nullptr);
    ~CellEditorHost() override;

    // Closes the open editor, then opens one for `path` over `cellRect` (viewport coordinates
    // of `area`); on a read-only store shows the read-only toast, for the root "Cannot replace
    // the root value", and opens nothing. Enter with the starting text unchanged changes and
    // records nothing. `store` and
    // `journal` must outlive the editor (close() it before they go).
    CellEditor* open(QAbstractScrollArea* area, const QRect& cellRect, const Path& path,
                     DocumentStore& store, EditJournal& journal, const ViewPalette& palette);
    // Closes the open editor without committing, if any.
    void close();
    CellEditor* current() const { return m_editor; }

private:
    Hooks m_hooks;
    QPointer<CellEditor> m_editor;
};

} // namespace zendrel
