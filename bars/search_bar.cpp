/*
 * Implements the search bar feature. Typing stores the text in the active tab's record and
 * restarts the 150 ms timer. run then starts a sliced SearchRun, whose result the shell delivers
 * to the tab that started it. The m_restoring flag lets the bar load a tab's record into its
 * widgets without those changes writing back or starting a search. cancelRuns and leavingTab
 * together mark an unfinished search, so that enteredTab can run it again.
 */
#include "bars/search_bar.h"

#include "bars/match_stepping.h"
#include "bars/resize_grip.h"
#include "find/text_search.h"
#include "shell/shell_services.h"

#include <QHBoxLayout>

namespace zendrel {

namespace {

// This tooltip is shown both on the bar and on each control disabled with it.
const QString kDisabledTooltip = QStringLiteral("Search works in the Grid and Flat tabs");

} // namespace

SearchBar::SearchBar(ShellServices& shell, QObject* parent)
    : QObject(parent)
    , m_shell(shell)
    , m_widget(new QWidget)
    , m_input(new BarInput)
    , m_count(barCount(QStringLiteral("searchCount")))
    , m_previous(barButton(QStringLiteral("\u2191"), QStringLiteral("Previous match"), QStringLiteral("searchPrevious")))
    , m_next(barButton(QStringLiteral("\u2193"), QStringLiteral("Next match"), QStringLiteral("searchNext")))
    , m_filter(new QCheckBox(QStringLiteral("Filter")))
    , m_close(barButton(QStringLiteral("\u2715"), QStringLiteral("Close (Esc)"), QStringLiteral("searchClose")))
    , m_run(new SliceDriver(this))
{
    m_widget->setObjectName(QStringLiteral("searchBar"));
    m_widget->setAccessibleName(QStringLiteral("Search"));
    m_widget->setStyleSheet(barStyleSheet());
    m_input->setObjectName(QStringLiteral("searchInput"));
    m_input->setPlaceholderText(QStringLiteral("Search keys & values\u2026"));
    m_input->setAccessibleName(QStringLiteral("Search keys & values"));
    m_filter->setObjectName(QStringLiteral("searchFilter"));
    // The apply callback fixes the input to the chosen width, or to 220 when the width is reset.
    m_grip = new ResizeGrip(
        m_input, m_shell.settings(), QString::fromLatin1(kWidthKey), {kMinWidth, kMaxWidth},
        [this](std::optional<int> width) { m_input->setFixedWidth(width.value_or(kDefaultWidth)); },
        QStringLiteral("Resize search field"));
    m_grip->setObjectName(QStringLiteral("searchGrip"));

    auto* layout = new QHBoxLayout(m_widget);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(6);
    layout->addWidget(m_input);
    layout->addWidget(m_grip);
    layout->addWidget(m_count);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_filter);
    layout->addWidget(m_close);
    layout->addStretch(1);
    // Only these four controls are disabled outside the supported tabs; the close button stays
    // usable, and the grip is switched separately.
    for (QWidget* control : {static_cast<QWidget*>(m_input), static_cast<QWidget*>(m_previous),
                             static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_filter)})
        m_enabling.add(control);

    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingDelayMs);
    connect(&m_typing, &QTimer::timeout, this, [this] { run(m_input->text()); });
    // Each keystroke restarts the single-shot timer, so the search runs 150 ms after the last
    // change.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_restoring)
            return;
        state().query = text;
        m_typing.start();
    });
    // Enter steps forward and Shift+Enter steps back; it does not start a new search.
    connect(m_input, &BarInput::entered, this, [this](bool shift) { step(shift ? -1 : 1); });
    connect(m_input, &BarInput::escaped, this, [this] { m_shell.closeBar(ShellBar::Search); });
    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_shell.closeBar(ShellBar::Search); });
    connect(m_filter, &QCheckBox::toggled, this, [this](bool on) {
        if (m_restoring)
            return;
        state().filter = on;
        m_shell.reportFind(FindReport::filterSwitch(on));
    });
    m_shell.addFeature(*this);
}

SearchBar::~SearchBar()
{
    // Any running search is cancelled before the bar leaves the shell. The widget pointer is
    // guarded, so if another owner already deleted the widget, the delete receives null and does
    // nothing.
    m_run->cancel();
    m_shell.removeFeature(*this);
    delete m_widget.data();
}

SearchBarState& SearchBar::state()
{
    return m_shell.live().searchBar;
}

QWidget* SearchBar::bar(ShellBar which)
{
    return which == ShellBar::Search ? m_widget.data() : nullptr;
}

void SearchBar::run(const QString& text)
{
    // A direct run supersedes a pending keystroke run and any search already slicing.
    m_typing.stop();
    m_run->cancel();
    state().lastQuery = text;
    // Empty text clears the count and reports no search, so the matches and filter are dropped at
    // once.
    if (text.isEmpty()) {
        state().count.clear();
        showCount();
        m_shell.reportFind(FindReport::search(nullptr));
        return;
    }
    DocumentTab* tab = m_shell.activeTab();
    // With no document, nothing starts, although lastQuery already holds the text for a later
    // afterEdit.
    if (!tab || !tab->hasDocument())
        return;
    // The count keeps its text until the result comes.
    const TabId id = tab->id;
    auto search = std::make_unique<SearchRun>(
        *tab->store, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
    m_run->start<SearchRun>(
        std::move(search), kSlice,
        [this, id](SearchRun& done) { m_shell.deliverFind(id, FindReport::search(done.result())); }, {}, tab->page);
}

void SearchBar::step(int delta)
{
    // The count is redrawn only when stepping reports a move.
    if (stepMatches(m_shell, delta))
        showCount();
}

void SearchBar::showCount()
{
    m_count->setText(state().count);
}

void SearchBar::barOpened(ShellBar which)
{
    if (which != ShellBar::Search)
        return;
    m_input->setFocus();
    // Selecting the whole text means typing replaces the previous query.
    m_input->selectAll();
}

void SearchBar::barClosed(ShellBar which)
{
    if (which != ShellBar::Search)
        return;
    m_typing.stop();
    m_run->cancel();
    SearchBarState& s = state();
    s.lastQuery.clear();
    s.query.clear();
    s.count.clear();
    s.filter = false;
    s.interrupted = false;
    // The widgets are cleared under the flag, so the clears neither restart the timer nor report,
    // and the two reports below are made once, explicitly.
    m_restoring = true;
    m_input->clear();
    m_filter->setChecked(false);
    m_count->clear();
    m_restoring = false;
    m_shell.reportFind(FindReport::filterSwitch(false));
    m_shell.reportFind(FindReport::search(nullptr));
}

void SearchBar::cancelRuns()
{
    // The flag sticks until the tab is left, so that several cancels in a row still remember that
    // one search was cut short.
    m_interrupted = m_interrupted || m_run->running() || m_typing.isActive();
    m_typing.stop();
    m_run->cancel();
}

void SearchBar::leavingTab(TabState& left)
{
    // The bar writes its text and filter box into the record as they change; what it adds on
    // leaving is whether a run has to be made again on return.
    left.searchBar.interrupted = m_interrupted;
    m_interrupted = false;
}

void SearchBar::enteredTab(const TabState& entered, bool barsEnabled)
{
    // The per-bar flag is reset here, and the entered tab's own record decides whether to search
    // again.
    m_interrupted = false;
    const SearchBarState& s = entered.searchBar;
    m_restoring = true;
    if (m_input->text() != s.query)
        m_input->setText(s.query);
    m_filter->setChecked(s.filter);
    m_count->setText(s.count);
    m_restoring = false;
    setEnabled(barsEnabled);
    if (s.interrupted) {
        // The run (or the typing delay) cancelled when the tab was left: the text typed last is
        // searched again, so the result is never an older text's.
        state().interrupted = false;
        run(m_input->text());
    }
}

void SearchBar::setEnabled(bool enabled)
{
    m_enabling.setEnabled(enabled, kDisabledTooltip);
    m_grip->setEnabled(enabled);
    m_widget->setToolTip(enabled ? QString() : kDisabledTooltip);
}

void SearchBar::afterEdit()
{
    // The last query is rerun only while the bar is open, so that edits refresh the match set for
    // the changed document.
    const SearchBarState& s = state();
    if (s.open && !s.lastQuery.isEmpty())
        run(QString(s.lastQuery));
}

void SearchBar::commandsUpdated(const TabState& updated)
{
    // The count stored in the record is shown, keeping the label in step with the tab's record.
    m_count->setText(updated.searchBar.count);
}

} // namespace zendrel
