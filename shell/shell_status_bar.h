#pragma once
// The status bar's three fields: the status info, the status path and, at the right, the
// match count.

#include <QWidget>

class QLabel;

namespace zendrel {

class ShellStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit ShellStatusBar(QWidget* parent = nullptr);

    void setFields(const QString& info, const QString& path, const QString& count);

    QLabel* infoLabel() const { return m_info; }
    QLabel* pathLabel() const { return m_path; }
    QLabel* countLabel() const { return m_count; }

private:
    QLabel* m_info;
    QLabel* m_path;
    QLabel* m_count;
};

} // namespace zendrel
