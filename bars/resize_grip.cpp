/*
 * Implements the draggable width handle for a bar's input. Mouse drags, arrow keys and
 * accessibility clients all go through clamped, into applyWidth, which records the width and calls
 * the bar's apply callback. A drag applies widths without storing them and writes the settings
 * only on release. setAndStore writes at once, and reset removes the key. The width is stored as
 * decimal text, and persistedWidth reads that text back when the grip is constructed.
 */
#include "bars/resize_grip.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace zendrel {

namespace {

// A separator whose value is the input's width, between the bar's bounds.
class AccessibleGrip : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleGrip(ResizeGrip* grip) : QAccessibleWidget(grip, QAccessible::Separator) {}

    // Only the value interface is added; every other interface falls back to the widget's default.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return grip()->currentWidth(); }
    void setCurrentValue(const QVariant& value) override
    {
        // A disabled grip ignores values set by assistive technology, just as it ignores the
        // mouse.
        if (grip()->isEnabled())
            grip()->setAndStore(value.toInt());
    }
    QVariant maximumValue() const override { return grip()->bounds().maximum; }
    QVariant minimumValue() const override { return grip()->bounds().minimum; }
    QVariant minimumStepSize() const override { return ResizeGrip::kStep; }

private:
    ResizeGrip* grip() const { return static_cast<ResizeGrip*>(widget()); }
};

QAccessibleInterface* gripFactory(const QString& className, QObject* object)
{
    // The name matched is the meta-object class name, namespace included. Returning null lets Qt
    // try its other factories for every other class.
    if (className == QLatin1String("zendrel::ResizeGrip") && object && object->isWidgetType())
        return new AccessibleGrip(static_cast<ResizeGrip*>(object));
    return nullptr;
}

} // namespace

ResizeGrip::ResizeGrip(QWidget* input, QSettings& settings, const QString& key, Bounds bounds, Apply apply,
                       const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_input(input)
    , m_settings(settings)
    , m_key(key)
    , m_bounds(bounds)
    , m_apply(std::move(apply))
{
    // The function-local static makes the factory install exactly once, however many grips are
    // built.
    static const bool installed = (QAccessible::installFactory(gripFactory), true);
    (void)installed;
    setObjectName(QStringLiteral("resizeGrip"));
    setAccessibleName(name);
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The grip is fixed at the 7-pixel width of its size hint.
    setFixedWidth(sizeHint().width());
    // A store that cannot be read gives nothing: the input keeps its default width.
    applyWidth(persistedWidth(m_settings.value(m_key).toString(), m_bounds));
}

ResizeGrip::~ResizeGrip()
{
    // A grip destroyed mid-drag pops the cursor it pushed, so the resize cursor does not outlive
    // it.
    if (m_drag)
        QGuiApplication::restoreOverrideCursor();
}

std::optional<int> ResizeGrip::persistedWidth(const QString& text, Bounds bounds)
{
    // Only plain decimals pass, with an optional sign and point, so "12px", "1e3" and empty text
    // give none.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    const double value = text.toDouble();
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    // The value is rounded half up, and capped at 1e9 before the int conversion so that it cannot
    // overflow. Example: "300.6" gives 301, "5000" gives the maximum, and "0.2" rounds to 0 and is
    // then raised to the minimum.
    return std::clamp(int(std::min(std::floor(value + 0.5), 1e9)), bounds.minimum, bounds.maximum);
}

int ResizeGrip::clamped(double width) const
{
    // The double is bounded to ±1e9 before rounding, so that an extreme drag or accessibility
    // value converts to int safely.
    return std::clamp(int(std::floor(std::clamp(width, -1e9, 1e9) + 0.5)), m_bounds.minimum, m_bounds.maximum);
}

int ResizeGrip::currentWidth() const
{
    return m_width ? *m_width : m_input->width();
}

void ResizeGrip::applyWidth(std::optional<int> width)
{
    // The old width is taken before the change, so that accessibility hears of a change only when
    // the effective width really moves.
    const int before = currentWidth();
    m_width = width;
    if (m_apply)
        m_apply(width);
    if (currentWidth() != before && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, currentWidth());
        QAccessible::updateAccessibility(&event);
    }
}

void ResizeGrip::setAndStore(int width)
{
    applyWidth(clamped(width));
    // The width is written as decimal text, the same form persistedWidth parses back.
    m_settings.setValue(m_key, QString::number(*m_width));
}

void ResizeGrip::reset()
{
    applyWidth(std::nullopt);
    // Removing the key makes the next construction find nothing, so the input keeps its default
    // width.
    m_settings.remove(m_key);
}

void ResizeGrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor line = hasFocus() ? QColor("#8fb3ff") : QColor("#5d6169");
    if (!isEnabled())
        line.setAlphaF(0.35);
    const int x = width() / 2 - 1;
    // The line is centred and inset 3 pixels top and bottom. It is drawn 3 pixels wide while
    // focused or dragging, 2 otherwise, and faded to 35% opacity when disabled.
    painter.fillRect(QRect(x, 3, hasFocus() || m_drag ? 3 : 2, height() - 6), line);
}

void ResizeGrip::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are ignored so that the event reaches the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The width as drawn now; the pointer stays with the grip until it is released.
    m_drag = Drag{event->globalPosition().x(), m_input->width()};
    // The override cursor keeps the resize shape while the pointer leaves the thin grip during the
    // drag.
    QGuiApplication::setOverrideCursor(Qt::SizeHorCursor);
    update();
}

void ResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag)
        return;
    // Global coordinates are used because the grip itself moves as the input widens. Example:
    // starting at x=500 with 300 pixels and moving to 540 gives 340, clamped to the bounds.
    const int width = clamped(m_drag->startWidth + event->globalPosition().x() - m_drag->startX);
    if (width != m_width)
        applyWidth(width);
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void ResizeGrip::endDrag()
{
    if (!m_drag)
        return;
    m_drag.reset();
    QGuiApplication::restoreOverrideCursor();
    // A drag that never moved leaves the settings as they were; otherwise the final width is
    // stored once, here.
    if (m_width)
        m_settings.setValue(m_key, QString::number(*m_width));
    update();
}

void ResizeGrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        reset();
}

void ResizeGrip::keyPressEvent(QKeyEvent* event)
{
    // Shift changes the step from 16 pixels to 64, and each keyed step is stored at once.
    const int step = event->modifiers() & Qt::ShiftModifier ? kShiftStep : kStep;
    switch (event->key()) {
    case Qt::Key_Right: setAndStore(currentWidth() + step); break;
    case Qt::Key_Left: setAndStore(currentWidth() - step); break;
    case Qt::Key_Backspace: reset(); break;
    // Unhandled keys go to the base class and are not accepted, so Tab and similar keys keep
    // working.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void ResizeGrip::changeEvent(QEvent* event)
{
    // Disabled in the middle of a drag: the drag ends as if released.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endDrag();
    QWidget::changeEvent(event);
}

} // namespace zendrel
