#pragma once
// Reading a widget's accessible tree the way a screen reader does, for the tests of the views.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <functional>
#include <utility>
#include <vector>

namespace zendrel::test_a11y {

// Every interface under `root` (not `root` itself), depth first in child order.
inline std::vector<QAccessibleInterface*> descendants(QAccessibleInterface* root)
{
    std::vector<QAccessibleInterface*> out;
    std::vector<std::pair<QAccessibleInterface*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [iface, next] = stack.back();
        if (next >= iface->childCount()) {
            stack.pop_back();
            continue;
        }
        QAccessibleInterface* child = iface->child(next++);
        if (!child)
            continue;
        out.push_back(child);
        stack.emplace_back(child, 0);
    }
    return out;
}

// The first interface under `root` with `role` and the name `name`, or null.
inline QAccessibleInterface* find(QAccessibleInterface* root, QAccessible::Role role, const QString& name)
{
    for (QAccessibleInterface* iface : descendants(root)) {
        if (iface->role() == role && iface->text(QAccessible::Name) == name)
            return iface;
    }
    return nullptr;
}

inline int count(QAccessibleInterface* root, QAccessible::Role role)
{
    int n = 0;
    for (QAccessibleInterface* iface : descendants(root))
        n += iface->role() == role;
    return n;
}

inline QStringList childNames(QAccessibleInterface* iface)
{
    QStringList out;
    for (int i = 0; i < iface->childCount(); ++i)
        out << iface->child(i)->text(QAccessible::Name);
    return out;
}

// Events sent to assistive technology while it lives: their type and the name of what they are
// about. Qt sends them only while a reader is attached: the log stands for one.
class EventLog {
public:
    struct Event {
        QAccessible::Event type;
        QObject* object;
        QString name;
        QAccessible::Id id;
    };

    EventLog()
    {
        s_log = this;
        QAccessible::installUpdateHandler(&EventLog::record);
        setActive(true);
    }
    ~EventLog()
    {
        setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        s_log = nullptr;
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    std::vector<Event> events;

    int countOf(QAccessible::Event type, QObject* object = nullptr) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.type == type && (!object || e.object == object);
        return n;
    }

private:
    static void setActive(bool active)
    {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(active);
    }
    static void record(QAccessibleEvent* event)
    {
        if (!s_log)
            return;
        QAccessibleInterface* iface = event->accessibleInterface();
        s_log->events.push_back({event->type(), event->object(), iface ? iface->text(QAccessible::Name) : QString(),
                                 iface ? QAccessible::uniqueId(iface) : 0});
    }
    static inline EventLog* s_log = nullptr;
};

} // namespace zendrel::test_a11y
