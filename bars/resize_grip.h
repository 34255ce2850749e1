#pragma once
// The resize grip of a bar's input: a thin vertical handle between the input and the next
// control. Dragging it with the primary button sets the input's width, clamped to the bar's
// bounds; a double-click or Backspace gives the input back its default width; Left and Right
// step by 16 pixels (64 with Shift). A width the user sets is kept in the persisted settings under
// the bar's key and read back when the grip is made; failures of the settings store are ignored.
// Assistive technology reads it as a separator with the width as its value between the bounds.

#include <QSettings>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zendrel {

class ResizeGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStep = 16;
    static constexpr int kShiftStep = 64;

    struct Bounds {
        int minimum = 0;
        int maximum = 0;
    };
    // Sets the input's width (a set width), or gives it back its default width (none).
    using Apply = std::function<void(std::optional<int>)>;

    // A grip for `input` named `name`, its width persisted under `key`. Applies the persisted
    // width, if any is usable, at once.
    ResizeGrip(QWidget* input, QSettings& settings, const QString& key, Bounds bounds, Apply apply,
               const QString& name, QWidget* parent = nullptr);
    ~ResizeGrip() override;

    // The width the user set, or none while the input has its default width.
    std::optional<int> setWidth() const { return m_width; }
    // The set width, or the input's drawn width when none is set.
    int currentWidth() const;
    Bounds bounds() const { return m_bounds; }

    // The width a persisted text stands for: a decimal number, finite and above 0, to the
    // nearest whole pixel and clamped to `bounds`; none for anything else ("12px", "abc", "0").
    static std::optional<int> persistedWidth(const QString& text, Bounds bounds);

    // As the user does it: sets the width and stores it, or resets it and removes the key.
    void setAndStore(int width);
    void reset();

    QSize sizeHint() const override { return {7, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int clamped(double width) const;
    void applyWidth(std::optional<int> width);
    void endDrag();

    QWidget* m_input;
    QSettings& m_settings;
    QString m_key;
    Bounds m_bounds;
    Apply m_apply;
    std::optional<int> m_width;
    struct Drag {
        double startX = 0;
        int startWidth = 0;
    };
    std::optional<Drag> m_drag;
};

} // namespace zendrel
