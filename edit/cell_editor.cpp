/*
 * Edits one scalar value in place. CellEditorHost checks the store, builds a commit callback that
 * writes through the edit journal, and opens a CellEditor frame over the scroll area's viewport.
 * The editor re-parses its text on every change to show the value kind or INVALID; it commits on
 * Enter and cancels on Escape or focus loss. Closing goes through finish, which hides the frame,
 * emits closed and schedules deletion. The host drops its pointer on that signal, and since open
 * closes any current editor first, at most one is open.
 */
#include "edit/cell_editor.h"

#include "core/scalar_entry.h"
#include "host/qt_wtf8.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zendrel {

namespace {

constexpr int kMinimumWidth = 120;

// For example, ValueKind::Number gives "NUMBER".
QString kindBadge(ValueKind kind)
{
    return QString::fromLatin1(kindName(kind)).toUpper();
}

QString cssColor(const QColor& c)
{
    return c.name(QColor::HexArgb);
}

} // namespace

QString entryBadgeText(const QString& text)
{
    const ScalarEntryResult entry = parseScalarEntry(toWtf8(text));
    // Shows the same badge text the editor displays while typing, from the same parse.
    return entry.ok ? kindBadge(entry.type) : QStringLiteral("INVALID");
}

// The position is kept in content coordinates: the cell's top-left plus the scroll offsets at
// opening. place() then subtracts the current offsets to keep the editor over the cell while
// scrolling.
CellEditor::CellEditor(QAbstractScrollArea* area, const QRect& cellRect, const QString& text,
                       const ViewPalette& palette, Commit commit)
    : QFrame(area->viewport())
    , m_area(area)
    , m_contentPos(cellRect.topLeft() + QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()))
    , m_palette(palette)
    , m_commit(std::move(commit))
    , m_input(new QLineEdit(this))
    , m_badge(new QLabel(this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("cellEditor"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#cellEditor { background: %1; border: 1px solid %2; }"
                                 "#cellEditor QLineEdit { background: %1; color: %3; }")
                      .arg(cssColor(palette.background), cssColor(palette.current), cssColor(palette.text)));
    m_input->setObjectName(QStringLiteral("cellEditorInput"));
    m_input->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_badge->setObjectName(QStringLiteral("cellEditorBadge"));
    m_error->setObjectName(QStringLiteral("cellEditorError"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(palette.invalid)));
    m_error->setWordWrap(true);
    m_error->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    layout->addWidget(m_input);
    layout->addWidget(m_badge, 0, Qt::AlignLeft);
    layout->addWidget(m_error);

    // The text is set, and textEdited called directly, before textChanged is connected, so the
    // badge is filled once. The frame is not visible yet, so no resize happens there.
    m_input->setText(text);
    textEdited(text);
    connect(m_input, &QLineEdit::textChanged, this, &CellEditor::textEdited);
    m_input->installEventFilter(this);
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CellEditor::place);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &CellEditor::place);

    // The editor is at least as wide as the cell and never narrower than 120 pixels.
    setMinimumWidth(std::max(cellRect.width(), kMinimumWidth));
    place();
    show();
    raise();
    // Selecting everything lets the first keystroke replace the old value.
    m_input->selectAll();
    m_input->setFocus(Qt::OtherFocusReason);
}

void CellEditor::textEdited(const QString& text)
{
    const ScalarEntryResult entry = parseScalarEntry(toWtf8(text));
    const QColor colour = entry.ok ? m_palette.chipColor(entry.type) : m_palette.invalid;
    QColor fill = colour;
    // The badge background is its text colour at 12% opacity.
    fill.setAlphaF(0.12f);
    m_badge->setText(entry.ok ? kindBadge(entry.type) : QStringLiteral("INVALID"));
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; font-weight: 600; font-size: 10px;"
                                          " padding: 0 3px; border: 1px solid %1; border-radius: 3px;")
                               .arg(cssColor(colour), cssColor(fill)));
    // Any error from a failed commit is cleared as soon as the text changes.
    m_error->clear();
    m_error->hide();
    if (isVisible())
        adjustSize();
}

void CellEditor::place()
{
    if (!m_area)
        return;
    const QPoint offset(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value());
    adjustSize();
    // Subtracting the current scroll offsets turns the stored content position back into viewport
    // coordinates.
    move(m_contentPos - offset);
}

void CellEditor::commit()
{
    if (m_closed)
        return;
    // A missing callback counts as success. Otherwise the callback returns nothing on success and
    // a message on failure.
    std::optional<QString> failure = m_commit ? m_commit(m_input->text()) : std::nullopt;
    if (m_closed) // the commit's refresh closed the editor already
        return;
    if (!failure) {
        finish(true);
        return;
    }
    // An empty failure message still shows a generic text.
    m_error->setText(failure->isEmpty() ? QStringLiteral("Invalid value") : *failure);
    m_error->show();
    adjustSize();
}

void CellEditor::cancel()
{
    finish(false);
}

void CellEditor::finish(bool committed)
{
    if (m_closed)
        return;
    m_closed = true;
    // The filter is removed first, so the FocusOut caused by hiding never reaches eventFilter.
    // Deletion is deferred because finish can run inside this editor's own event handling.
    m_input->removeEventFilter(this);
    hide();
    emit closed(committed);
    deleteLater();
}

bool CellEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_input || m_closed)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Every key belongs to the input while it edits: no window shortcut fires.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        // All other keys go on to the line edit.
        return false;
    }
    case QEvent::FocusOut:
        cancel();
        // Losing focus cancels the edit, and returning false lets the line edit still process the
        // focus-out.
        return false;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

CellEditorHost::CellEditorHost(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

CellEditorHost::~CellEditorHost()
{
    close();
}

CellEditor* CellEditorHost::open(QAbstractScrollArea* area, const QRect& cellRect, const Path& path,
                                 DocumentStore& store, EditJournal& journal, const ViewPalette& palette)
{
    if (store.readOnly()) {
        if (m_hooks.infoToast)
            m_hooks.infoToast(QStringLiteral("Opened read-only (JSON Lines / log). Editing is disabled."));
        return nullptr;
    }
    // Any open editor is cancelled before the path is checked, so a refused open also closes it.
    close();
    if (path.empty()) {
        // The store never replaces the root: say so now rather than after the typing.
        if (m_hooks.infoToast)
            m_hooks.infoToast(QStringLiteral("Cannot replace the root value"));
        return nullptr;
    }
    const std::optional<NodeId> node = store.valueAt(path);
    // A missing value or a container opens nothing, and no message is shown.
    if (!node || store.isContainer(*node))
        return nullptr;
    const QString text = toQString(editText(store.scalar(*node)));
    // The callback holds journal by reference and this as a pointer. A closed editor never calls
    // it, and the host's destructor closes its editor.
    auto commit = [this, path, &journal, text](const QString& typed) -> std::optional<QString> {
        // The starting text unchanged changes nothing: `Infinity` or a rounded 64-bit id would
        // otherwise enter another value than the one in the file.
        if (typed == text)
            return std::nullopt;
        // Comparing undo stack sizes before and after shows whether the commit recorded an edit.
        const std::size_t recorded = journal.undoStack().size();
        const ScalarEntryResult result = journal.commit(path, toWtf8(typed));
        if (!result.ok)
            return QString::fromStdString(result.error);
        // An entry equal to the current value records nothing and needs no refresh.
        if (journal.undoStack().size() != recorded && m_hooks.afterEdit)
            m_hooks.afterEdit();
        return std::nullopt;
    };
    auto* editor = new CellEditor(area, cellRect, text, palette, std::move(commit));
    m_editor = editor;
    connect(editor, &CellEditor::closed, this, [this, editor] {
        // A newer editor may already be stored by then, so only the editor that closed clears the
        // pointer.
        if (m_editor == editor)
            m_editor = nullptr;
    });
    return editor;
}

void CellEditorHost::close()
{
    if (m_editor)
        m_editor->cancel();
    m_editor = nullptr;
}

} // namespace zendrel
