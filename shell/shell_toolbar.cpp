#include "shell/shell_toolbar.h"

#include "shell/shell_status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zendrel {

namespace {

// A button as wide as the widest of the labels it takes, so changing label moves nothing.
class SteadyButton : public QToolButton {
public:
    explicit SteadyButton(QString widest) : m_widest(std::move(widest)) {}
    QSize sizeHint() const override
    {
        // Measured as the button measures its own label.
        const QFontMetrics fm = fontMetrics();
        const int extra = fm.size(Qt::TextShowMnemonic, m_widest).width() - fm.size(Qt::TextShowMnemonic, text()).width();
        QSize size = QToolButton::sizeHint();
        size.rwidth() += std::max(0, extra);
        return size;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QString m_widest;
};

} // namespace

ShellToolbar::ShellToolbar(QWidget* parent)
    : QWidget(parent)
    , m_fileLabel(new ElidingLabel)
    , m_dirtyDot(new QLabel(QStringLiteral("\u25CF")))
{
    setObjectName(QStringLiteral("toolbar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(10);
    layout->addWidget(group(QStringLiteral("File"), {add(ToolbarButton::Open, QStringLiteral("Open\u2026"), {}),
                                                     add(ToolbarButton::Save, QStringLiteral("Save"), {})}));
    layout->addWidget(group(QStringLiteral("History"),
                            {add(ToolbarButton::Undo, QStringLiteral("\u21BA"), QStringLiteral("Undo")),
                             add(ToolbarButton::Redo, QStringLiteral("\u21BB"), QStringLiteral("Redo"))}));
    layout->addWidget(group(QStringLiteral("Structure"),
                            {add(ToolbarButton::ExpandAll, QStringLiteral("Expand all"), {}),
                             add(ToolbarButton::CollapseAll, QStringLiteral("Collapse all"), {})}));
    layout->addWidget(group(QStringLiteral("Search and query tools"),
                            {add(ToolbarButton::Search, QStringLiteral("Search"), QStringLiteral("Search (\u2318/Ctrl+F)"), true),
                             add(ToolbarButton::Query, QStringLiteral("Query"), QStringLiteral("Structural query & Ask"), true)}));
    layout->addWidget(group(QStringLiteral("Analysis"),
                            {add(ToolbarButton::Explain, QStringLiteral("Explain"), QStringLiteral("Explain this JSON's shape")),
                             add(ToolbarButton::Validate, QStringLiteral("Validate"), QStringLiteral("Validate against a JSON Schema"))}));
    layout->addWidget(group(QStringLiteral("View"),
                            {add(ToolbarButton::Grid, QStringLiteral("Grid"), {}, true),
                             add(ToolbarButton::Tree, QStringLiteral("Tree"), {}, true),
                             add(ToolbarButton::Flat, QStringLiteral("Flat"), QStringLiteral("Flat (denormalized) view"), true)}));
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_fileLabel->setFullText(QStringLiteral("No file open"));
    // A long name must not widen the window: the label takes its text's width while there is
    // room and shrinks with "…" when there is not; the dirty dot stays right beside it.
    m_fileLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_fileLabel->setMinimumWidth(40);
    m_dirtyDot->setObjectName(QStringLiteral("dirtyDot"));
    m_dirtyDot->setStyleSheet(QStringLiteral("color: #e0b341;"));
    m_dirtyDot->hide();
    auto* fileBox = new QHBoxLayout;
    fileBox->setSpacing(6);
    fileBox->addWidget(m_fileLabel);
    fileBox->addWidget(m_dirtyDot);
    fileBox->addStretch(1);
    layout->addLayout(fileBox, 1);
    layout->addWidget(group(QStringLiteral("Application"),
                            {add(ToolbarButton::Help, QStringLiteral("?"), QStringLiteral("Help")),
                             add(ToolbarButton::Theme, QStringLiteral("\u263E"), QStringLiteral("Toggle dark mode"))}));
}

QToolButton* ShellToolbar::add(ToolbarButton which, const QString& text, const QString& tooltip, bool toggle)
{
    // Save also reads "Saving…".
    auto* button = which == ToolbarButton::Save ? new SteadyButton(QStringLiteral("Saving\u2026")) : new QToolButton;
    button->setText(text);
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::NoFocus);
    // The pressed state mirrors the shell's state: every click ends in an update that sets it.
    button->setCheckable(toggle);
    connect(button, &QToolButton::clicked, this, [this, which] { emit clicked(which); });
    m_buttons[which] = button;
    return button;
}

QWidget* ShellToolbar::group(const QString& accessibleName, std::initializer_list<QToolButton*> buttons)
{
    auto* box = new QWidget;
    box->setAccessibleName(accessibleName);
    box->setObjectName(QStringLiteral("toolbarGroup"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (QToolButton* button : buttons)
        layout->addWidget(button);
    return box;
}

} // namespace zendrel
