/*
 * Drives the query bar's input, mode switch, run, stepping, help and close. A run parses the
 * trimmed text and hands a QueryRun to the slice driver, whose callback delivers the result by tab
 * id. Ask and Preview go to the installed handlers or to default checks. What is shown is also
 * written to the live tab's QueryBarState, so leavingTab and enteredTab can swap the bar between
 * tabs; m_restoring keeps programmatic text changes from writing back.
 */
#include "bars/query_bar.h"

#include "bars/match_stepping.h"
#include "bars/query_help_popover.h"
#include "bars/resize_grip.h"
#include "find/query_run.h"
#include "host/key_store.h"
#include "host/qt_wtf8.h"
#include "shell/shell_commands_table.h"
#include "shell/shell_services.h"
#include "shell/shell_texts.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>

namespace zendrel {

namespace {

const QString kDisabledTooltip = QStringLiteral("Query works in the Grid and Flat tabs");
const QString kSearching = QStringLiteral("Searching\u2026");

// A view over the QString's UTF-16 buffer, valid only while that string lives unchanged.
std::u16string_view utf16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

// The text without the query language's blanks (spaces and tabs) at both ends.
QString trimBlanks(const QString& text)
{
    // Only spaces and tabs are removed, unlike QString::trimmed: "  $.a\t" gives "$.a", but a
    // trailing newline stays.
    qsizetype first = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < end && blank(text[first]))
        ++first;
    while (end > first && blank(text[end - 1]))
        --end;
    return text.mid(first, end - first);
}

QToolButton* modeButton(const QString& text, const QString& tooltip, const QString& name)
{
    QToolButton* button = barButton(text, tooltip, QStringLiteral("modeButton"));
    // The spoken name is set here, since the letters in the text keep barButton from setting one.
    button->setAccessibleName(name);
    button->setCheckable(true);
    return button;
}

} // namespace

QueryBar::QueryBar(ShellServices& shell, QObject* parent)
    : QObject(parent)
    , m_shell(shell)
    , m_widget(new QWidget)
    , m_modeSwitch(new QWidget)
    , m_queryMode(modeButton(QStringLiteral("Query"), QStringLiteral("Structural query (JSONPath subset)"),
                             QStringLiteral("Structural query mode")))
    , m_askMode(modeButton(QStringLiteral("Ask"), QStringLiteral("Ask in English"),
                           QStringLiteral("Natural-language Ask mode")))
    , m_modes(new QButtonGroup(this))
    , m_input(new BarInput)
    , m_preview(barButton(QStringLiteral("Preview"), QStringLiteral("Preview what's sent to Anthropic"),
                          QStringLiteral("queryPreview")))
    , m_runButton(barButton(QStringLiteral("Run"), QStringLiteral("Run query (Enter)"), QStringLiteral("queryRun")))
    , m_count(barCount(QStringLiteral("queryCount")))
    , m_previous(barButton(QStringLiteral("\u2191"), QStringLiteral("Previous match"), QStringLiteral("queryPrevious")))
    , m_next(barButton(QStringLiteral("\u2193"), QStringLiteral("Next match"), QStringLiteral("queryNext")))
    , m_help(barButton(QStringLiteral("?"), QStringLiteral("Query syntax help"), QStringLiteral("queryHelp")))
    , m_close(barButton(QStringLiteral("\u2715"), QStringLiteral("Close (Esc)"), QStringLiteral("queryClose")))
    , m_run(new SliceDriver(this))
{
    m_widget->setObjectName(QStringLiteral("queryBar"));
    m_widget->setAccessibleName(QStringLiteral("Query"));
    m_widget->setStyleSheet(barStyleSheet());
    m_modeSwitch->setObjectName(QStringLiteral("queryMode"));
    m_modeSwitch->setAccessibleName(QStringLiteral("Query input mode"));
    m_queryMode->setObjectName(QStringLiteral("queryModeQuery"));
    m_askMode->setObjectName(QStringLiteral("queryModeAsk"));
    // Exclusive, so mode() can read the Ask button alone.
    m_modes->setExclusive(true);
    m_modes->addButton(m_queryMode);
    m_modes->addButton(m_askMode);
    m_queryMode->setChecked(true);
    auto* modeLayout = new QHBoxLayout(m_modeSwitch);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(0);
    modeLayout->addWidget(m_queryMode);
    modeLayout->addWidget(m_askMode);
    m_input->setObjectName(QStringLiteral("queryInput"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_input->setFont(mono);
    m_input->setAccessibleName(QStringLiteral("Query"));
    m_help->setAccessibleName(QStringLiteral("Query syntax help"));
    m_grip = new ResizeGrip(
        m_input, m_shell.settings(), QString::fromLatin1(kWidthKey), {kMinWidth, kMaxWidth},
        [this](std::optional<int> width) {
            // A stored width is applied as a fixed width. Without one, the field grows with the
            // row from 160 pixels up to the default cap.
            if (width) {
                m_input->setFixedWidth(*width);
                return;
            }
            // By default the free width of the row, up to its cap.
            m_input->setMinimumWidth(160);
            m_input->setMaximumWidth(kMaxDefaultWidth);
        },
        QStringLiteral("Resize query field"));
    m_grip->setObjectName(QStringLiteral("queryGrip"));
    m_input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QHBoxLayout(m_widget);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(6);
    layout->addWidget(m_modeSwitch);
    layout->addWidget(m_input, 1);
    layout->addWidget(m_grip);
    layout->addWidget(m_preview);
    layout->addWidget(m_runButton);
    layout->addWidget(m_count);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_help);
    layout->addWidget(m_close);
    layout->addStretch(0);
    // Help, close, the count and the grip are left out: help and close stay usable while the bar
    // is disabled, and setEnabled handles the grip.
    for (QWidget* control : {static_cast<QWidget*>(m_queryMode), static_cast<QWidget*>(m_askMode),
                             static_cast<QWidget*>(m_input), static_cast<QWidget*>(m_preview),
                             static_cast<QWidget*>(m_runButton), static_cast<QWidget*>(m_previous),
                             static_cast<QWidget*>(m_next)})
        m_enabling.add(control);
    // showMode rather than setMode, so the constructor only displays and writes nothing into the
    // live tab state.
    showMode(Mode::Query);

    connect(m_queryMode, &QToolButton::clicked, this, [this] {
        setMode(Mode::Query);
        m_input->setFocus();
    });
    connect(m_askMode, &QToolButton::clicked, this, [this] {
        setMode(Mode::Ask);
        m_input->setFocus();
    });
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text set while restoring or clearing is not written back into the tab's record.
        if (m_restoring)
            return;
        state().query = text;
        // An error count goes with the text it was about.
        if (text.isEmpty() && state().error)
            setCount({}, false);
    });
    connect(m_input, &BarInput::entered, this, &QueryBar::enter);
    connect(m_input, &BarInput::escaped, this, [this] { m_shell.closeBar(ShellBar::Query); });
    connect(m_runButton, &QToolButton::clicked, this, [this] {
        if (mode() == Mode::Ask)
            ask();
        else
            run(m_input->text());
    });
    connect(m_preview, &QToolButton::clicked, this, [this] {
        if (m_previewHandler)
            m_previewHandler();
        else
            defaultPreview();
    });
    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_help, &QToolButton::clicked, this, &QueryBar::toggleHelp);
    connect(m_close, &QToolButton::clicked, this, [this] { m_shell.closeBar(ShellBar::Query); });
    m_shell.addFeature(*this);
}

QueryBar::~QueryBar()
{
    // Stops any running query before the rest is torn down.
    m_run->cancel();
    closeHelp();
    m_shell.removeFeature(*this);
    delete m_widget.data();
}

QueryBarState& QueryBar::state()
{
    // Always the active tab's record, so writes follow whichever tab is live.
    return m_shell.live().queryBar;
}

QWidget* QueryBar::bar(ShellBar which)
{
    return which == ShellBar::Query ? m_widget.data() : nullptr;
}

void QueryBar::setAskHandler(AskHandler handler)
{
    m_askHandler = std::move(handler);
}

void QueryBar::setPreviewHandler(std::function<void()> handler)
{
    m_previewHandler = std::move(handler);
}

void QueryBar::setCloseHandler(std::function<void()> handler)
{
    m_closeHandler = std::move(handler);
}

QueryBar::Mode QueryBar::mode() const
{
    // The buttons, not the record, hold the mode on display.
    return m_askMode->isChecked() ? Mode::Ask : Mode::Query;
}

void QueryBar::setMode(Mode mode)
{
    // Written to the record before it is shown, so the mode comes back with the tab.
    state().mode = mode;
    showMode(mode);
}

void QueryBar::showMode(Mode mode)
{
    const bool ask = mode == Mode::Ask;
    (ask ? m_askMode : m_queryMode)->setChecked(true);
    m_input->setPlaceholderText(ask ? QStringLiteral("e.g. error rows where status is ERROR")
                                    : QStringLiteral("$.rows[?(@.status==\"ERROR\")]"));
    m_runButton->setText(ask ? QStringLiteral("Ask") : QStringLiteral("Run"));
    // Goes through m_enabling, so a disabled bar keeps its disabled tooltip until it is enabled
    // again.
    m_enabling.setOwnTooltip(m_runButton, ask ? QStringLiteral("Ask in English (Enter)") : QStringLiteral("Run query (Enter)"));
    m_preview->setVisible(ask);
}

void QueryBar::setCount(const QString& text, bool error)
{
    // Kept in the record as well, so the count survives a tab switch.
    state().count = text;
    state().error = error;
    showCount();
}

void QueryBar::showCount()
{
    m_count->setText(state().count);
    setCountError(m_count, state().error);
}

void QueryBar::enter(bool shift)
{
    if (mode() == Mode::Ask) {
        ask();
        return;
    }
    const QString text = m_input->text();
    const QString& last = state().lastQuery;
    // lastQuery holds the untrimmed text of the last parsed run. After "$.a" has run, Enter on
    // "$.a" steps forward and Shift+Enter steps back, while "$.a " runs again.
    if (last.isEmpty() || text != last)
        run(text);
    else
        step(shift ? -1 : 1);
}

void QueryBar::ask()
{
    const QString request = m_input->text();
    DocumentTab* tab = m_shell.activeTab();
    // Passed along with the request; nullopt when there is no active tab.
    const std::optional<TabId> asking = tab ? std::optional<TabId>(tab->id) : std::nullopt;
    if (m_askHandler)
        m_askHandler(request, asking);
    else
        defaultAsk(request);
}

// Blank requests are dropped silently, and the key is checked before the document.
void QueryBar::defaultAsk(const QString& request)
{
    // Until Ask in English is installed: its checks before anything is sent, and nothing more.
    if (request.trimmed().isEmpty())
        return;
    if (!m_shell.keyState().hasKey()) {
        m_shell.showToast(QStringLiteral("Set an Anthropic API key first."), ToastKind::Error);
        return;
    }
    if (!m_shell.activeTab() || !m_shell.activeTab()->hasDocument())
        m_shell.showToast(QStringLiteral("Open a JSON file first."), ToastKind::Error);
}

void QueryBar::defaultPreview()
{
    if (!m_shell.keyState().hasKey()) {
        m_shell.showToast(QStringLiteral("Set an Anthropic API key first."), ToastKind::Error);
        return;
    }
    if (!m_shell.activeTab() || !m_shell.activeTab()->hasDocument())
        m_shell.showToast(QStringLiteral("Open a JSON file first."), ToastKind::Error);
}

void QueryBar::run(const QString& text)
{
    // Cancelling first keeps an older run from delivering over whatever this call decides.
    m_run->cancel();
    const QString trimmed = trimBlanks(text);
    // Blank text clears the result and the count, and forgets lastQuery.
    if (trimmed.isEmpty()) {
        state().lastQuery.clear();
        setCount({}, false);
        m_shell.reportFind(FindReport::query(nullptr));
        return;
    }
    QueryParse parsed = parseQuery(utf16(trimmed));
    if (!parsed) {
        // The result in force, its filter and the last query stay.
        const QueryError& error = parsed.error();
        // E.g. a parse error at column 4 shows "col 4: " followed by the message, in the error
        // style.
        setCount(QStringLiteral("col %1: %2").arg(error.column).arg(toQString(error.message)), true);
        return;
    }
    // Saved untrimmed and before the tab check, for enter() to compare.
    state().lastQuery = text;
    DocumentTab* tab = m_shell.activeTab();
    if (!tab || !tab->hasDocument())
        return;
    setCount(kSearching, false);
    // The tab is captured by id, not by pointer, and the callback looks it up again; tabById gives
    // null for a tab that is gone.
    const TabId id = tab->id;
    m_run->start<QueryRun>(
        std::make_unique<QueryRun>(*tab->store, parsed.value()), kSlice,
        [this, id](QueryRun& done) {
            if (DocumentTab* t = m_shell.tabById(id))
                t->queryBar.error = false;
            m_shell.deliverFind(id, FindReport::query(done.result()));
        },
        {}, tab->page);
}

void QueryBar::step(int delta)
{
    // On success the record may hold a new count, and showCount displays the query bar's.
    if (stepMatches(m_shell, delta))
        showCount();
}

void QueryBar::toggleHelp()
{
    // A click on an open popover closes it. Otherwise any earlier popover is closed and a new one
    // opens under the help button; it is deleted when it closes.
    if (m_popover && m_popover->isVisible()) {
        closeHelp();
        return;
    }
    closeHelp();
    auto* popover = new QueryHelpPopover(m_widget, [this] {
        // The popover's link runs the shell's help command, when one with an action exists.
        if (const Command* help = m_shell.commands().find(QStringLiteral("help")); help && help->run)
            help->run();
    });
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover = popover;
    popover->openUnder(m_help);
}

void QueryBar::closeHelp()
{
    if (m_popover)
        m_popover->close();
}

void QueryBar::openForGenerated(const QString& query)
{
    // An already open bar is left as it is; otherwise the search bar is closed before the query
    // bar opens.
    if (!state().open) {
        m_shell.closeBar(ShellBar::Search);
        m_shell.openBar(ShellBar::Query);
    }
    // The text is shown in Query mode whatever mode the bar was in.
    setMode(Mode::Query);
    m_input->setText(query);
}

void QueryBar::runGenerated(const QString& query)
{
    openForGenerated(query);
    // openForGenerated has already put the same text in the input.
    run(query);
}

void QueryBar::showAttempt(const QString& query, const QString& error)
{
    openForGenerated(query);
    // The attempt is shown with its error in the count, and the focus goes to the field for
    // editing.
    setCount(error, true);
    m_input->setFocus();
}

void QueryBar::barOpened(ShellBar which)
{
    if (which != ShellBar::Query)
        return;
    // Selecting everything lets typing replace the kept text.
    m_input->setFocus();
    m_input->selectAll();
}

void QueryBar::barClosed(ShellBar which)
{
    if (which != ShellBar::Query)
        return;
    // Closing resets the bar fully: help, run, texts, count and the result reported to the shell.
    closeHelp();
    m_run->cancel();
    QueryBarState& s = state();
    s.lastQuery.clear();
    s.query.clear();
    s.interrupted = false;
    // m_restoring keeps the clear from writing into the record, which was cleared just above.
    m_restoring = true;
    m_input->clear();
    m_restoring = false;
    setCount({}, false);
    m_shell.reportFind(FindReport::query(nullptr));
    if (m_closeHandler)
        m_closeHandler();
    // The bar reopens in Query mode.
    setMode(Mode::Query);
}

void QueryBar::cancelRuns()
{
    // ORed, so a later call with nothing running does not lose an earlier interruption.
    m_interrupted = m_interrupted || m_run->running();
    m_run->cancel();
}

void QueryBar::leavingTab(TabState& left)
{
    // The text and the mode are in the record already, written as they changed.
    left.queryBar.interrupted = m_interrupted;
    // Reset once recorded in the tab left, so the next tab starts clean.
    m_interrupted = false;
}

void QueryBar::enteredTab(const TabState& entered, bool barsEnabled)
{
    m_interrupted = false;
    const QueryBarState& s = entered.queryBar;
    m_restoring = true;
    // Only a differing text is set, under m_restoring so the record is not rewritten.
    if (m_input->text() != s.query)
        m_input->setText(s.query);
    m_restoring = false;
    // The record's mode, count and error are displayed, not rewritten.
    showMode(s.mode);
    m_count->setText(s.count);
    setCountError(m_count, s.error);
    setEnabled(barsEnabled);
    if (s.interrupted) {
        // The query cancelled when the tab was left runs again, so Enter never steps through
        // the result of an older text.
        state().interrupted = false;
        // A copy is passed because run() writes lastQuery, which s may refer to.
        run(QString(s.lastQuery));
    }
}

void QueryBar::setEnabled(bool enabled)
{
    m_enabling.setEnabled(enabled, kDisabledTooltip);
    // The grip is not in m_enabling, so it is enabled here.
    m_grip->setEnabled(enabled);
    // The whole bar wears the disabled tooltip too, which is cleared once the bar is enabled.
    m_widget->setToolTip(enabled ? QString() : kDisabledTooltip);
}

void QueryBar::afterEdit()
{
    const QueryBarState& s = state();
    // An edit reruns the last query while the bar is open, so the result follows the changed
    // document. A copy is passed for the same reason as in enteredTab.
    if (s.open && !s.lastQuery.isEmpty())
        run(QString(s.lastQuery));
}

void QueryBar::commandsUpdated(const TabState& updated)
{
    // Shows the count the update carries, such as the position written by stepMatches.
    m_count->setText(updated.queryBar.count);
    setCountError(m_count, updated.queryBar.error);
}

} // namespace zendrel
