/*
 * Builds menu items. command fills in the id, label, accelerator and action; predefined sets only
 * the kind and leaves those four fields empty, which suits separators and the standard edit items.
 */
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

} // namespace zendrel
