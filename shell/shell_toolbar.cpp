#include "shell/shell_toolbar.h"

#include "shell/shell_commands_table.h"
#include "shell/shell_status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QToolButton>

#include <set>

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

// The groups before the file label, in order; groups a feature adds come after them.
const QStringList kLeadingGroups{QStringLiteral("File"), QStringLiteral("History"), QStringLiteral("Structure"),
                                 QStringLiteral("Search and query tools"), QStringLiteral("Analysis"),
                                 QStringLiteral("View")};
// The groups after the file label and the gap.
const QStringList kTrailingGroups{QStringLiteral("Application")};

} // namespace

ShellToolbar::ShellToolbar(const ShellCommands& commands, QWidget* parent)
    : QWidget(parent)
    , m_fileLabel(new ElidingLabel)
    , m_dirtyDot(new QLabel(QStringLiteral("\u25CF")))
{
    setObjectName(QStringLiteral("toolbar"));
    setAttribute(Qt::WA_StyledBackground);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_fileLabel->setFullText(QStringLiteral("No file open"));
    // A long name must not widen the window: the label takes its text's width while there is
    // room and shrinks with "…" when there is not; the dirty dot stays right beside it.
    m_fileLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_fileLabel->setMinimumWidth(40);
    m_dirtyDot->setObjectName(QStringLiteral("dirtyDot"));
    m_dirtyDot->setStyleSheet(QStringLiteral("color: #e0b341;"));
    m_dirtyDot->hide();
    rebuild(commands);
}

void ShellToolbar::rebuild(const ShellCommands& commands)
{
    if (QLayout* old = layout()) {
        // The file label and the dirty dot stay; the groups are made again.
        m_fileLabel->setParent(nullptr);
        m_dirtyDot->setParent(nullptr);
        std::set<QWidget*> groups;
        for (const auto& [id, button] : m_buttons)
            groups.insert(button->parentWidget());
        qDeleteAll(groups);
        m_buttons.clear();
        delete old;
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(10);
    QStringList leading = kLeadingGroups;
    for (const Command& command : commands.all())
        if (command.onToolbar() && !leading.contains(command.toolbarGroup) && !kTrailingGroups.contains(command.toolbarGroup))
            leading.append(command.toolbarGroup);
    for (const QString& name : leading)
        if (QWidget* box = group(commands, name))
            layout->addWidget(box);
    auto* fileBox = new QHBoxLayout;
    fileBox->setSpacing(6);
    fileBox->addWidget(m_fileLabel);
    fileBox->addWidget(m_dirtyDot);
    fileBox->addStretch(1);
    layout->addLayout(fileBox, 1);
    for (const QString& name : kTrailingGroups)
        if (QWidget* box = group(commands, name))
            layout->addWidget(box);
}

QToolButton* ShellToolbar::button(const QString& commandId) const
{
    auto it = m_buttons.find(commandId);
    return it == m_buttons.end() ? nullptr : it->second;
}

void ShellToolbar::update(const ShellCommands& commands)
{
    for (const Command& command : commands.all()) {
        QToolButton* b = button(command.id);
        if (!b)
            continue;
        b->setEnabled(!command.enabled || command.enabled());
        if (command.toggle)
            b->setChecked(command.pressed && command.pressed());
        if (command.label)
            b->setText(command.label());
    }
}

QWidget* ShellToolbar::group(const ShellCommands& commands, const QString& accessibleName)
{
    QWidget* box = nullptr;
    for (const Command& command : commands.all()) {
        if (command.toolbarGroup != accessibleName)
            continue;
        if (!box) {
            box = new QWidget;
            box->setAccessibleName(accessibleName);
            box->setObjectName(QStringLiteral("toolbarGroup"));
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
        }
        auto* button = command.widestText.isEmpty() ? new QToolButton : new SteadyButton(command.widestText);
        button->setText(command.buttonText);
        button->setToolTip(command.tooltip);
        button->setFocusPolicy(Qt::NoFocus);
        // The pressed state mirrors the shell's state: every click ends in an update that sets it.
        button->setCheckable(command.toggle);
        connect(button, &QToolButton::clicked, this, [this, id = command.id] { emit clicked(id); });
        m_buttons[command.id] = button;
        box->layout()->addWidget(button);
    }
    return box;
}

} // namespace zendrel
