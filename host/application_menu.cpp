#include "host/application_menu.h"

namespace zendrel {

MenuItem MenuItem::command(QString id, QString text, QKeySequence accelerator, std::function<void()> action)
{
    MenuItem item;
    item.kind = Kind::Command;
    item.id = std::move(id);
    item.text = std::move(text);
    item.accelerator = std::move(accelerator);
    item.action = std::move(action);
    return item;
}

MenuItem MenuItem::predefined(Kind kind)
{
    MenuItem item;
    item.kind = kind;
    return item;
}

namespace {

// Hooks the shell left unset do nothing.
std::function<void()> orNothing(const std::function<void()>& hook)
{
    return hook ? hook : [] {};
}

} // namespace

MenuDescription applicationMenu(const ShellHooks& hooks, std::function<void()> quit)
{
    using K = MenuItem::Kind;
    auto cmd = [](const char* id, const QString& text, const char* keys, const std::function<void()>& run) {
        return MenuItem::command(QString::fromLatin1(id), text, QKeySequence(QString::fromLatin1(keys)),
                                 orNothing(run));
    };
    return {
        {QStringLiteral("Zendrel"),
         {cmd("about", QStringLiteral("About Zendrel"), "", hooks.about),
          MenuItem::predefined(K::Separator),
          cmd("quit", QStringLiteral("Quit Zendrel"), "Ctrl+Q", quit)}},
        {QStringLiteral("File"),
         {cmd("open", QStringLiteral("Open…"), "Ctrl+O", hooks.pickAndOpen),
          cmd("save", QStringLiteral("Save"), "Ctrl+S", hooks.save),
          cmd("saveas", QStringLiteral("Save As…"), "Ctrl+Shift+S", hooks.saveAs),
          MenuItem::predefined(K::Separator),
          cmd("closetab", QStringLiteral("Close Tab"), "Ctrl+W", hooks.closeTab)}},
        {QStringLiteral("Edit"),
         {cmd("undo", QStringLiteral("Undo"), "Ctrl+Z", hooks.undo),
          cmd("redo", QStringLiteral("Redo"), "Ctrl+Shift+Z", hooks.redo),
          MenuItem::predefined(K::Separator),
          MenuItem::predefined(K::Cut), MenuItem::predefined(K::Copy),
          MenuItem::predefined(K::Paste), MenuItem::predefined(K::SelectAll),
          MenuItem::predefined(K::Separator),
          cmd("find", QStringLiteral("Find"), "Ctrl+F", hooks.find),
          cmd("query", QStringLiteral("Structural Query…"), "Ctrl+Shift+F", hooks.structuralQuery),
          cmd("expandall", QStringLiteral("Expand All"), "", hooks.expandAll)}},
        {QStringLiteral("View"),
         {cmd("nexttab", QStringLiteral("Next Tab"), "Ctrl+Tab", hooks.nextTab),
          cmd("prevtab", QStringLiteral("Previous Tab"), "Ctrl+Shift+Tab", hooks.previousTab)}},
        {QStringLiteral("Help"),
         {cmd("help", QStringLiteral("Zendrel Help"), "", hooks.help)}},
    };
}

} // namespace zendrel
