#pragma once
// The UI tests' window: a real host (command table over real files, main window) with the shell
// built into it as the application builds it (its views registered, its features installed or
// not), in a temporary folder with its own settings file; documents open as real files in real
// tabs through the real loader.

#include "app/application.h"
#include "host/host_command_table.h"
#include "host/main_window.h"
#include "shell/application_shell.h"
#include "shell/confirm_dialog.h"
#include "shell/document_loader.h"
#include "views/grid_view.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zendrel::testing {

struct SeenDialog {
    QString title;
    QString text;
    QString confirmLabel;
};

class ShellHarness {
public:
    ShellHarness()
    {
        EXPECT_TRUE(m_dir.isValid());
        m_commands = std::make_unique<HostCommandTable>();
        m_window = std::make_unique<MainWindow>();
        m_commands->setWindow(m_window.get());
        m_window->show();
    }

    ~ShellHarness()
    {
        m_shell.reset();
        m_window.reset();
    }

    enum class Install { Everything, ViewsOnly };

    // Builds the shell with the application's views and, unless `install` says otherwise, its
    // features; `connect` runs the last start-up step (menu, pending opens, title).
    ApplicationShell& build(bool connect = true, Install install = Install::Everything)
    {
        ShellOptions options;
        options.settings = std::make_unique<QSettings>(m_dir.filePath("settings.ini"), QSettings::IniFormat);
        options.systemPrefersDark = false;
        FileDialogs dialogs;
        dialogs.openFile = [this]() -> std::optional<QString> { return m_pick; };
        dialogs.saveFile = [this](const QString& proposed, const QString&, const QString&) -> std::optional<QString> {
            m_saveProposals << proposed;
            if (m_duringSaveDialog)
                m_duringSaveDialog();
            return m_savePick;
        };
        options.dialogs = dialogs;
        m_shell = std::make_unique<ApplicationShell>(HostContext{m_window.get(), m_commands.get()}, std::move(options));
        registerViews(*m_shell);
        if (install == Install::Everything)
            installFeatures(*m_shell);
        if (connect)
            m_shell->connectToHost();
        return *m_shell;
    }

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_shell->loader().isBusy(); }, 60000));
        QCoreApplication::processEvents();
    }

    void open(const QStringList& paths)
    {
        m_shell->openPaths(paths);
        waitIdle();
    }

    // Writes `name` with `content` into the folder, opens it and answers its tab (now active).
    DocumentTab& openDocument(const QString& name, const QByteArray& content)
    {
        open({write(name, content)});
        DocumentTab* tab = m_shell->activeTab();
        EXPECT_TRUE(tab && tab->fileName == name) << name.toStdString();
        return *tab;
    }

    // The grid view of a tab, or of the active tab.
    static GridView* gridOf(const DocumentTab& tab)
    {
        DocumentView* view = tab.view(ViewMode::Grid);
        return view ? qobject_cast<GridView*>(view->widget()) : nullptr;
    }
    GridView* activeGrid() const { return m_shell->activeTab() ? gridOf(*m_shell->activeTab()) : nullptr; }

    // Answers every confirmation dialog that appears with `yes`, recording what it asked.
    void answerDialogs(bool yes)
    {
        m_answer = yes;
        if (m_answerer)
            return;
        m_answerer = new QTimer(m_window.get());
        m_answerer->setInterval(5);
        QObject::connect(m_answerer, &QTimer::timeout, m_window.get(), [this] {
            for (ConfirmDialog* dialog : m_window->findChildren<ConfirmDialog*>()) {
                if (dialog->property("answeredByTest").toBool())
                    continue;
                dialog->setProperty("answeredByTest", true);
                const auto* title = dialog->findChild<QLabel*>("dialogTitle");
                const auto* text = dialog->findChild<QLabel*>("dialogText");
                m_seen.push_back({title->text(), text->text(), dialog->confirmButton()->text()});
                (m_answer ? dialog->confirmButton() : dialog->cancelButton())->click();
            }
        });
        m_answerer->start();
    }

    std::vector<QString> toastTexts()
    {
        std::vector<QString> texts;
        for (QLabel* toast : m_shell->toasts().toasts())
            texts.push_back(toast->text());
        return texts;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HostCommandTable> m_commands;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ApplicationShell> m_shell;
    std::optional<QString> m_pick;
    std::optional<QString> m_savePick; // what the save dialog answers (none: cancelled)
    QStringList m_saveProposals;       // the names it proposed
    std::function<void()> m_duringSaveDialog; // runs while the save dialog is open
    QTimer* m_answerer = nullptr;
    bool m_answer = false;
    std::vector<SeenDialog> m_seen;
};

class ShellTest : public ::testing::Test, public ShellHarness {};

} // namespace zendrel::testing
