// The commands of the main window: one record each, from which the application menu, the toolbar,
// the keys the window handles before the menu exists and the enabling pass are made. Save, Save
// As, Explain and Validate do nothing until the feature that owns them binds their action.

#include "shell/application_shell.h"

namespace zendrel {

namespace {

// Reads Latin-1 key text in Qt's portable form; an empty string gives an empty sequence, so a
// command made without an accelerator has no menu keys.
QKeySequence keys(const char* text)
{
    return QKeySequence(QString::fromLatin1(text));
}

// A command listed in the named menu; its toolbar fields keep their defaults until placeOnToolbar
// sets them.
Command menuCommand(const char* id, const char* menu, const QString& text, const char* accelerator = "")
{
    Command c;
    c.id = QString::fromLatin1(id);
    c.menu = QString::fromLatin1(menu);
    c.menuText = text;
    c.keys = keys(accelerator);
    return c;
}

// An Edit menu item of a standard kind with empty text; no run or enabled callback is set here.
Command standardItem(const char* id, MenuItem::Kind kind, bool separatorBefore = false)
{
    Command c = menuCommand(id, "Edit", {});
    c.standard = kind;
    c.separatorBefore = separatorBefore;
    return c;
}

// Returns the same command, so a caller can chain a field assignment, as open, expandAll and help
// do with enabled.
Command& placeOnToolbar(Command& c, const char* group, const QString& text, const QString& tooltip = {}, bool toggle = false)
{
    c.toolbarGroup = QString::fromLatin1(group);
    c.buttonText = text;
    c.tooltip = tooltip;
    c.toggle = toggle;
    return c;
}

// A toolbar-only command: it gets no menu and no menu text.
Command toolbarCommand(const char* id, const char* group, const QString& text, const QString& tooltip = {},
                       bool toggle = false)
{
    Command c;
    c.id = QString::fromLatin1(id);
    placeOnToolbar(c, group, text, tooltip, toggle);
    return c;
}

} // namespace

void ApplicationShell::addStandardCommands()
{
    // doc enables a command only while a document is open; always keeps a command enabled with or
    // without one.
    const auto doc = [this] { return hasDocument(); };
    const auto always = [] { return true; };

    Command about = menuCommand("about", "Zendrel", QStringLiteral("About Zendrel"));
    about.run = [this] { this->about(); };
    m_commands.add(about);
    Command quit = menuCommand("quit", "Zendrel", QStringLiteral("Quit Zendrel"), "Ctrl+Q");
    quit.separatorBefore = true;
    quit.run = [this] { this->quit(); };
    m_commands.add(quit);

    Command open = menuCommand("open", "File", QStringLiteral("Open\u2026"), "Ctrl+O");
    placeOnToolbar(open, "File", QStringLiteral("Open\u2026")).enabled = always;
    open.run = [this] { pickAndOpen(); };
    m_commands.add(open);
    Command save = menuCommand("save", "File", QStringLiteral("Save"), "Ctrl+S");
    placeOnToolbar(save, "File", QStringLiteral("Save"));
    // Saving… is the longer of the two labels the save button shows.
    save.widestText = QStringLiteral("Saving\u2026");
    // At window level, Save claims both Ctrl+S and Ctrl+Shift+S, while Save As carries only its
    // menu accelerator.
    save.windowKeys = {keys("Ctrl+S"), keys("Ctrl+Shift+S")};
    // Disabled while the active tab is saving, so a dirty tab in the middle of a save shows a
    // greyed Saving… and a second save cannot start.
    save.enabled = [this] { return hasDocument() && activeTab()->isDirty() && !live().saving; };
    save.label = [this] { return hasDocument() && live().saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"); };
    m_commands.add(save);
    // Save As gets no run, enabled or window keys here.
    m_commands.add(menuCommand("saveas", "File", QStringLiteral("Save As\u2026"), "Ctrl+Shift+S"));
    Command closeTab = menuCommand("closetab", "File", QStringLiteral("Close Tab"), "Ctrl+W");
    closeTab.separatorBefore = true;
    // Ctrl+Shift+W also closes the tab at window level.
    closeTab.windowKeys = {keys("Ctrl+W"), keys("Ctrl+Shift+W")};
    closeTab.run = [this] { closeActiveTab(); };
    m_commands.add(closeTab);

    Command undo = menuCommand("undo", "Edit", QStringLiteral("Undo"), "Ctrl+Z");
    placeOnToolbar(undo, "History", QStringLiteral("\u21BA"), QStringLiteral("Undo"));
    undo.windowKeys = {keys("Ctrl+Z")};
    // The document test comes first, so the active tab's journal is read only when there is a
    // document.
    undo.enabled = [this] { return hasDocument() && activeTab()->journal->canUndo(); };
    undo.run = [this] { this->undo(); };
    m_commands.add(undo);
    Command redo = menuCommand("redo", "Edit", QStringLiteral("Redo"), "Ctrl+Shift+Z");
    placeOnToolbar(redo, "History", QStringLiteral("\u21BB"), QStringLiteral("Redo"));
    redo.windowKeys = {keys("Ctrl+Shift+Z")};
    redo.enabled = [this] { return hasDocument() && activeTab()->journal->canRedo(); };
    redo.run = [this] { this->redo(); };
    m_commands.add(redo);
    // The separator starts a new group of standard edit items after Redo.
    m_commands.add(standardItem("cut", MenuItem::Kind::Cut, true));
    m_commands.add(standardItem("copy", MenuItem::Kind::Copy));
    m_commands.add(standardItem("paste", MenuItem::Kind::Paste));
    m_commands.add(standardItem("selectall", MenuItem::Kind::SelectAll));
    Command find = menuCommand("find", "Edit", QStringLiteral("Find"), "Ctrl+F");
    find.separatorBefore = true;
    placeOnToolbar(find, "Search and query tools", QStringLiteral("Search"), QStringLiteral("Search (\u2318/Ctrl+F)"), true);
    find.windowKeys = {keys("Ctrl+F")};
    find.enabled = doc;
    // pressed reads the active tab's search-bar state, so the toggle follows the bar across tab
    // switches; untoggle closes that bar.
    find.pressed = [this] { return live().searchBar.open; };
    find.run = [this] { this->find(); };
    find.untoggle = [this] { closeBar(ShellBar::Search); };
    m_commands.add(find);
    Command query = menuCommand("query", "Edit", QStringLiteral("Structural Query\u2026"), "Ctrl+Shift+F");
    placeOnToolbar(query, "Search and query tools", QStringLiteral("Query"), QStringLiteral("Structural query & Ask"), true);
    query.windowKeys = {keys("Ctrl+Shift+F")};
    query.enabled = doc;
    query.pressed = [this] { return live().queryBar.open; };
    query.run = [this] { structuralQuery(); };
    query.untoggle = [this] { closeBar(ShellBar::Query); };
    m_commands.add(query);
    // Shared by Expand all and Collapse all: false with no document, no active view, or a view
    // that does not expand.
    const auto expands = [this] {
        const DocumentView* view = activeView();
        return hasDocument() && view && view->expands();
    };
    Command expandAll = menuCommand("expandall", "Edit", QStringLiteral("Expand All"));
    placeOnToolbar(expandAll, "Structure", QStringLiteral("Expand all")).enabled = expands;
    expandAll.run = [this] { this->expandAll(); };
    m_commands.add(expandAll);

    Command nextTab = menuCommand("nexttab", "View", QStringLiteral("Next Tab"), "Ctrl+Tab");
    nextTab.windowKeys = {keys("Ctrl+Tab")};
    nextTab.run = [this] { this->nextTab(); };
    m_commands.add(nextTab);
    Command previousTab = menuCommand("prevtab", "View", QStringLiteral("Previous Tab"), "Ctrl+Shift+Tab");
    // Backtab variants map here too, because Shift+Tab can arrive as Backtab.
    previousTab.windowKeys = {keys("Ctrl+Shift+Tab"), keys("Ctrl+Backtab"), keys("Ctrl+Shift+Backtab")};
    previousTab.run = [this] { this->previousTab(); };
    m_commands.add(previousTab);

    Command help = menuCommand("help", "Help", QStringLiteral("Zendrel Help"));
    placeOnToolbar(help, "Application", QStringLiteral("?"), QStringLiteral("Help")).enabled = always;
    help.run = [this] { this->help(); };
    m_commands.add(help);

    // Sits beside Expand all in the Structure group but has no menu entry.
    Command collapseAll = toolbarCommand("collapseall", "Structure", QStringLiteral("Collapse all"));
    collapseAll.enabled = expands;
    collapseAll.run = [this] { this->collapseAll(); };
    m_commands.add(collapseAll);
    // Enabled even without a document, unlike Validate, which needs one.
    Command explain = toolbarCommand("explain", "Analysis", QStringLiteral("Explain"), QStringLiteral("Explain this JSON's shape"));
    explain.enabled = always;
    m_commands.add(explain);
    Command validate = toolbarCommand("validate", "Analysis", QStringLiteral("Validate"),
                                      QStringLiteral("Validate against a JSON Schema"));
    validate.enabled = doc;
    m_commands.add(validate);
    // One toggle per view mode. untoggle runs the same switch as run, so pressing an already
    // pressed view button keeps that mode instead of clearing it.
    const struct { const char* id; QString text; QString tooltip; ViewMode mode; } views[] = {
        {"grid", QStringLiteral("Grid"), {}, ViewMode::Grid},
        {"tree", QStringLiteral("Tree"), {}, ViewMode::Tree},
        {"flat", QStringLiteral("Flat"), QStringLiteral("Flat (denormalized) view"), ViewMode::Flat},
    };
    for (const auto& v : views) {
        Command view = toolbarCommand(v.id, "View", v.text, v.tooltip, true);
        view.enabled = doc;
        // Each button captures its own mode by value; it shows as pressed only while a document is
        // open in that mode.
        view.pressed = [this, mode = v.mode] { return hasDocument() && live().viewMode == mode; };
        view.run = [this, mode = v.mode] { switchView(mode); };
        view.untoggle = view.run;
        m_commands.add(view);
    }
    // Made with the light glyph; label afterwards returns the glyph for m_theme.
    Command theme = toolbarCommand("theme", "Application", themeGlyph(Theme::Light), QStringLiteral("Toggle dark mode"));
    theme.enabled = always;
    theme.label = [this] { return themeGlyph(m_theme); };
    theme.run = [this] { toggleTheme(); };
    m_commands.add(theme);
}

} // namespace zendrel
