/*
 * Shows short plain-text messages as labels over a window, stacked upward from near its bottom
 * edge. show gives each label a single-shot timer that deletes it. The stack keeps guarded
 * pointers, so deleted toasts drop out of toasts() by themselves, and relayout then places the
 * live ones with the newest lowest. An event filter on the window lays the toasts out again on
 * resize, and raises them again whenever the window gains a child.
 */
#include "shell/toast_stack.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace zendrel {

namespace {

constexpr int kBottomGap = 56;
constexpr int kMaxWidth = 560;
constexpr int kGap = 8;

QString toastStyle(ToastKind kind)
{
    const char* border = kind == ToastKind::Error ? "#e5534b" : "#4a4e55";
    const char* text = kind == ToastKind::Error ? "#ff7b72" : "#e6e8eb";
    return QStringLiteral("QLabel { background: #26282c; color: %1; border: 1px solid %2; border-radius: 6px;"
                          " padding: 9px 16px; font-size: 13px; }")
        .arg(QLatin1String(text), QLatin1String(border));
}

} // namespace

// The stack is parented to the window, so it and its filter are destroyed with the window.
ToastStack::ToastStack(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

void ToastStack::show(const QString& text, ToastKind kind)
{
    auto* toast = new QLabel(text, m_window);
    toast->setObjectName(kind == ToastKind::Error ? QStringLiteral("toastError") : QStringLiteral("toastInfo"));
    toast->setTextFormat(Qt::PlainText);
    toast->setWordWrap(true);
    // Clicks pass through a toast to the widgets beneath it.
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast->setStyleSheet(toastStyle(kind));
    toast->setProperty("toastKind", kind == ToastKind::Error ? QStringLiteral("error") : QStringLiteral("info"));
    // The timer is a child of the toast, so it dies with the toast; timerOf finds it by this
    // object name.
    auto* timer = new QTimer(toast);
    timer->setObjectName(QStringLiteral("toastTimer"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, toast, &QObject::deleteLater);
    // Pointers nulled by deleted toasts are dropped before the new one is appended, so the list
    // does not grow across many shows.
    std::erase_if(m_toasts, [](const QPointer<QLabel>& t) { return t.isNull(); });
    m_toasts.emplace_back(toast);
    // Close the gap an expired toast leaves once it is gone.
    connect(toast, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { relayout(); }); });
    // Layout runs before show, so the toast first appears in its final place.
    relayout();
    toast->show();
    toast->raise();
    timer->start(durationMs);
}

void ToastStack::relayout() const
{
    // Newest at the bottom, earlier ones above it, so no message hides another.
    const int width = std::min(kMaxWidth, std::max(120, m_window->width() - 40));
    int bottom = m_window->height() - kBottomGap;
    std::vector<QLabel*> alive = toasts();
    for (auto it = alive.rbegin(); it != alive.rend(); ++it) {
        QLabel* toast = *it;
        toast->setMaximumWidth(width);
        toast->adjustSize();
        const QSize size = toast->size();
        toast->move((m_window->width() - size.width()) / 2, bottom - size.height());
        // Example: two toasts 40 px high in a 600 px window: the newest spans y 504 to 544, the
        // older one 456 to 496.
        bottom -= size.height() + kGap;
    }
}

std::vector<QLabel*> ToastStack::toasts() const
{
    std::vector<QLabel*> alive;
    for (const auto& toast : m_toasts)
        if (toast)
            alive.push_back(toast);
    return alive;
}

QTimer* ToastStack::timerOf(QLabel* toast) const
{
    return toast->findChild<QTimer*>(QStringLiteral("toastTimer"));
}

bool ToastStack::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        relayout();
    // Toasts stay above everything, dialogs opened after them included.
    if (watched == m_window && event->type() == QEvent::ChildAdded && !toasts().empty())
        QTimer::singleShot(0, this, [this] {
            for (QLabel* toast : toasts())
                toast->raise();
        });
    return QObject::eventFilter(watched, event);
}

} // namespace zendrel
