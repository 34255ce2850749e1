#pragma once
// The status bar's three fields: the status info, the status path and, at the right, the
// match count. A text too long for its field ends in "…" and is whole in its tooltip.

#include <QLabel>
#include <QWidget>

namespace zendrel {

// A one-line label that elides its text at the right to the width it is given.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    // As wide as the whole text; it may shrink to nothing.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();

    QString m_full;
};

class ShellStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit ShellStatusBar(QWidget* parent = nullptr);

    void setFields(const QString& info, const QString& path, const QString& count);

    ElidingLabel* infoLabel() const { return m_info; }
    ElidingLabel* pathLabel() const { return m_path; }
    QLabel* countLabel() const { return m_count; }

private:
    ElidingLabel* m_info;
    ElidingLabel* m_path;
    QLabel* m_count;
};

} // namespace zendrel
