#pragma once
// A document tab opened from a real file through the real gateway, and a save controller
// wired to recording hooks, for the editing and saving tests.

#include "core/read_document.h"
#include "edit/save_controller.h"
#include "host/host_command_table.h"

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

class SaveFixture {
public:
    SaveFixture()
        : gateway(commands, [](const QString&, std::uint64_t) { return true; }, dialogs())
        , controller(gateway, hooks())
    {
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Opens `name` holding `bytes` as a new tab and makes it the active one.
    DocumentTab& open(const QString& name, const std::string& bytes)
    {
        writeBytes(path(name), bytes);
        DocumentGateway::OpenResult opened = gateway.openPath(path(name));
        EXPECT_TRUE(opened.ok() && opened.value().has_value()) << opened.error().toStdString();
        auto tab = std::make_unique<DocumentTab>();
        tab->doc = std::move(*opened.value());
        tab->fileName = tab->doc.name;
        tab->absPath = tab->doc.absPath;
        ReadResult read = readDocument(tab->fileName.toStdString(), tab->doc.text);
        EXPECT_TRUE(read.store.has_value());
        tab->store = std::make_unique<DocumentStore>(std::move(*read.store));
        tab->journal = std::make_unique<EditJournal>(*tab->store);
        tabs.push_back(std::move(tab));
        active = tabs.back().get();
        return *active;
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

    QTemporaryDir dir;
    HostCommandTable commands;
    DocumentGateway gateway;
    SaveController controller;
    std::vector<std::unique_ptr<DocumentTab>> tabs;
    DocumentTab* active = nullptr;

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
            savingAtDialog.push_back(active && active->saving);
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
        h.activeTab = [this] { return active; };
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
            savingSeen.push_back(active && active->saving);
        };
        h.committed = [this](DocumentTab&) { ++committed; };
        return h;
    }
};

} // namespace zendrel::test
