#pragma once
// The Save and Save As commands: splice the journal's entries into the text on a save worker,
// write through the Document gateway (asking before overwriting a file changed on disk or one
// the user may not write), then
// commit the new text to the tab that started the save, active or not.

#include "core/edit_journal.h"
#include "core/save_worker.h"
#include "host/document_gateway.h"
#include "shell/confirm_dialog.h"
#include "shell/document_tab.h"
#include "shell/toast_stack.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace zendrel {

// What the controller needs from the shell; every hook is optional.
struct SaveHooks {
    std::function<DocumentTab*()> activeTab;
    std::function<void(const QString& text, ToastKind kind)> toast;
    // Asks a question about `tab` and returns at once; `answered` runs with the answer, and not
    // at all when the tab was closed meanwhile. Unset: every question is answered no.
    std::function<void(DocumentTab& tab, const Question& question, std::function<void(bool yes)> answered)> ask;
    // Runs the shell's update-commands pass (Save button, dirty markers, title).
    std::function<void()> updateCommands;
    // A save was committed to `tab`: its file name or path may have changed.
    std::function<void(DocumentTab& tab)> committed;
};

class SaveController : public QObject {
    Q_OBJECT
public:
    SaveController(DocumentGateway& gateway, SaveHooks hooks, QObject* parent = nullptr);
    // Waits for the splices still running; their replies are dropped.
    ~SaveController() override;

    // Save on the active tab: only when it is dirty and not saving already.
    void save();
    // Save As on the active tab: also for a clean document.
    void saveAs();

    // The shell is about to destroy `tab`: a save in flight for it ends without touching it.
    void forgetTab(const DocumentTab* tab);
    bool isSaving(const DocumentTab* tab) const;

signals:
    // A save of `tab` ended (committed, failed or cancelled) and its saving flag is clear.
    void finished(DocumentTab* tab);

private:
    struct Job {
        DocumentTab* tab = nullptr;     // null once the tab was closed
        std::optional<QString> newPath; // Save As: the name chosen before the save started
        bool forced = false;
        bool replaceReadOnly = false;
        bool asking = false;            // waiting for the answer to "File changed on disk" or "File is read-only"
        JournalSnapshot snapshot;
        Text newText;
        std::unique_ptr<SaveWorker> worker;
    };

    bool refuseReadOnly(const DocumentTab& tab);
    void start(DocumentTab& tab, std::optional<QString> newPath);
    void onSpliced(int id, SaveReply reply);
    void write(int id, bool force, bool replaceReadOnly = false);
    void onWritten(int id, CommandResult<QString> status, DocumentRecord updated);
    // Asks whether to overwrite after a conflict or a read-only answer; yes writes again, past the
    // stamp check (`force`) or the file's read-only state as asked; no ends the save.
    void ask(int id, const QString& title, const QString& text, bool force, bool replaceReadOnly);
    void commit(Job& job, DocumentRecord updated);
    void finish(int id);
    void setSaving(DocumentTab& tab, bool saving);
    void toast(const QString& text, ToastKind kind);
    Job* job(int id);

    DocumentGateway& m_gateway;
    SaveHooks m_hooks;
    std::map<int, Job> m_jobs;
    int m_nextId = 1;
};

} // namespace zendrel
