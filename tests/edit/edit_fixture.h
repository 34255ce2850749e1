#pragma once
// Document tabs opened from real files in a real shell (the UI tests' window), and a save
// controller wired to recording hooks, for the editing and saving tests.

#include "edit/save_controller.h"
#include "support/shell_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zendrel::test {

inline std::string readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

inline void writeBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), qint64(bytes.size()));
}

inline Path keyPath(std::initializer_list<const char*> keys)
{
    Path path;
    for (const char* k : keys)
        path.push_back(PathSegment::ofKey(k));
    return path;
}

struct Question {
    QString title;
    QString text;
    QString label;
};

class SaveFixture : public zendrel::testing::ShellHarness {
public:
    SaveFixture()
        : dir(m_dir)
        , gateway(*m_commands, [](const QString&, std::uint64_t) { return true; }, dialogs())
        , controller(gateway, hooks())
    {
        build(true, Install::ViewsOnly);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Opens `name` holding `bytes` in a new tab of the shell, which becomes the active one.
    DocumentTab& open(const QString& name, const std::string& bytes)
    {
        writeBytes(path(name), bytes);
        ShellHarness::open({path(name)});
        EXPECT_NE(active(), nullptr) << name.toStdString();
        return *active();
    }
    DocumentTab* active() const { return m_shell ? m_shell->activeTab() : nullptr; }
    // Closes the tab as the user does, discarding its edits.
    void close(DocumentTab& tab)
    {
        answerDialogs(true);
        const TabId id = tab.id;
        m_shell->closeTab(m_shell->indexOf(id));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_shell->indexOf(id) < 0; }, 5000));
    }

    void edit(DocumentTab& tab, const Path& path, const char* text)
    {
        ASSERT_TRUE(tab.journal->commit(path, text).ok) << text;
    }

    // Runs the event loop until the next save ends.
    bool waitForSave()
    {
        QSignalSpy spy(&controller, &SaveController::finished);
        return spy.wait(20000);
    }
    bool save()
    {
        controller.save();
        return waitForSave();
    }

    QTemporaryDir& dir;
    DocumentGateway gateway;
    SaveController controller;

    QStringList toasts;          // "info: Saved", "error: ..."
    std::deque<bool> answers;    // confirm answers, in order; none left: cancel
    std::vector<Question> questions;
    std::function<void()> onQuestion; // runs while a question is asked
    std::vector<bool> savingAtDialog; // the active tab's saving flag whenever the save dialog opened
    std::deque<QString> saveDialogAnswers; // an empty answer cancels
    int saveDialogs = 0;
    int commandUpdates = 0;
    std::vector<bool> savingSeen; // the active tab's saving flag at each update-commands pass
    int committed = 0;

private:
    FileDialogs dialogs()
    {
        FileDialogs d;
        d.saveFile = [this](const QString&, const QString&, const QString&) -> std::optional<QString> {
            ++saveDialogs;
            savingAtDialog.push_back(active() && active()->saving);
            if (saveDialogAnswers.empty())
                return std::nullopt;
            const QString answer = saveDialogAnswers.front();
            saveDialogAnswers.pop_front();
            if (answer.isEmpty())
                return std::nullopt;
            return answer;
        };
        return d;
    }

    SaveHooks hooks()
    {
        SaveHooks h;
        h.activeTab = [this] { return active(); };
        h.toast = [this](const QString& text, ToastKind kind) {
            toasts << (kind == ToastKind::Info ? QStringLiteral("info: ") : QStringLiteral("error: ")) + text;
        };
        // Answers later, from the event loop, as the real dialog does.
        h.ask = [this](DocumentTab&, const zendrel::Question& q, std::function<void(bool)> answered) {
            questions.push_back({q.title, q.text, q.confirmLabel});
            if (onQuestion)
                onQuestion();
            bool answer = false;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            QTimer::singleShot(0, [answered = std::move(answered), answer] { answered(answer); });
        };
        h.updateCommands = [this] {
            ++commandUpdates;
            savingSeen.push_back(active() && active()->saving);
        };
        h.committed = [this](DocumentTab&) { ++committed; };
        return h;
    }
};

} // namespace zendrel::test
