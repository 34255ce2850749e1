#pragma once
// Toasts: short messages centred near the bottom of a window, above everything else, each
// removed 5000 ms after it appeared; a new toast is drawn at the bottom, below those still
// showing, which move up so that every message stays readable.

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QLabel;
class QTimer;
class QWidget;

namespace zendrel {

enum class ToastKind { Info, Error };

class ToastStack : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMs = 5000;

    explicit ToastStack(QWidget* window);

    void show(const QString& text, ToastKind kind);

    // The toasts on screen, oldest first, and the timer that removes each.
    std::vector<QLabel*> toasts() const;
    QTimer* timerOf(QLabel* toast) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout() const;

    QWidget* m_window;
    std::vector<QPointer<QLabel>> m_toasts;
};

} // namespace zendrel
