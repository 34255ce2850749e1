#include "edit/save_controller.h"

#include <QMetaObject>
#include <QPointer>

namespace zendrel {

namespace {

const QString savedStatus = QStringLiteral("saved");
const QString conflictStatus = QStringLiteral("conflict");
const QString readOnlyStatus = QStringLiteral("read-only");

QString writeFailedText(const QString& message)
{
    return QStringLiteral("Save failed: %1. Your edits are intact \u2014 save again, or use File \u25B8 Save As\u2026"
                          " to write them to another file.").arg(message);
}

} // namespace

SaveController::SaveController(DocumentGateway& gateway, SaveHooks hooks, QObject* parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_hooks(std::move(hooks))
{
}

SaveController::~SaveController()
{
    // Joins every worker while this object can still receive (and drop) their replies.
    m_jobs.clear();
}

void SaveController::save()
{
    DocumentTab* tab = m_hooks.activeTab ? m_hooks.activeTab() : nullptr;
    if (!tab || !tab->store || !tab->journal || !tab->journal->isDirty() || isSaving(tab))
        return;
    if (refuseReadOnly(*tab))
        return;
    if (!tab->doc.writable || !tab->doc.token) { // nowhere to write yet: as Save As
        saveAs();
        return;
    }
    start(*tab, std::nullopt);
}

void SaveController::saveAs()
{
    DocumentTab* tab = m_hooks.activeTab ? m_hooks.activeTab() : nullptr;
    if (!tab || !tab->store || !tab->journal || isSaving(tab))
        return;
    if (refuseReadOnly(*tab))
        return;
    // The name comes first: nothing reads "Saving…" while the dialog is still open.
    const TabId id = tab->id;
    std::optional<QString> path = m_gateway.chooseSavePath(tab->doc);
    if (!path)
        return;
    // The system dialog ran an event loop of its own: find the tab again.
    tab = m_hooks.activeTab();
    if (!tab || tab->id != id || isSaving(tab))
        return;
    start(*tab, std::move(path));
}

void SaveController::forgetTab(const DocumentTab* tab)
{
    for (auto& [id, job] : m_jobs)
        if (job.tab == tab)
            job.tab = nullptr;
    // A save waiting for "File changed on disk" has nothing left to do: its answer never comes.
    std::erase_if(m_jobs, [](const auto& entry) { return entry.second.asking && !entry.second.tab; });
}

bool SaveController::isSaving(const DocumentTab* tab) const
{
    if (tab && tab->saving)
        return true;
    for (const auto& [id, job] : m_jobs)
        if (job.tab == tab)
            return true;
    return false;
}

bool SaveController::refuseReadOnly(const DocumentTab& tab)
{
    if (!tab.store->readOnly())
        return false;
    toast(QStringLiteral("This document is read-only (JSON Lines / log)."), ToastKind::Info);
    return true;
}

void SaveController::start(DocumentTab& tab, std::optional<QString> newPath)
{
    const int id = m_nextId++;
    Job& job = m_jobs[id];
    job.tab = &tab;
    job.newPath = std::move(newPath);
    job.snapshot = tab.journal->snapshot();
    setSaving(tab, true);
    if (m_hooks.updateCommands)
        m_hooks.updateCommands();
    SaveRequest request{tab.store->textBuffer(), job.snapshot.entries};
    // The reply arrives on the worker's thread; it is handled on this object's thread.
    job.worker = std::make_unique<SaveWorker>(std::move(request), [this, id](SaveReply reply) {
        QMetaObject::invokeMethod(this, [this, id, reply = std::move(reply)]() mutable {
            onSpliced(id, std::move(reply));
        }, Qt::QueuedConnection);
    });
}

SaveController::Job* SaveController::job(int id)
{
    auto it = m_jobs.find(id);
    return it == m_jobs.end() ? nullptr : &it->second;
}

void SaveController::onSpliced(int id, SaveReply reply)
{
    Job* current = job(id);
    if (!current)
        return;
    // The worker has delivered its reply: stopping it now frees it at once.
    current->worker.reset();
    if (!current->tab) {
        finish(id);
        return;
    }
    if (reply.workerFailed) {
        toast(QStringLiteral("Save failed: worker error. Your edits are intact."), ToastKind::Error);
        finish(id);
        return;
    }
    if (!reply.ok) {
        toast(QStringLiteral("Save failed: %1").arg(QString::fromStdString(reply.error)), ToastKind::Error);
        finish(id);
        return;
    }
    current->newText = std::move(reply.text);
    write(id, false);
}

void SaveController::write(int id, bool force, bool replaceReadOnly)
{
    Job& current = *job(id);
    current.forced = force;
    current.replaceReadOnly = replaceReadOnly;
    DocumentRecord record = current.tab->doc;
    if (current.newPath) {
        // Save As: the chosen file, written without a stamp check, becomes the tab's file.
        record.token = FileToken{*current.newPath, std::nullopt};
        record.writable = true;
        record.name = fileNameOfPath(*current.newPath);
        record.absPath = *current.newPath;
    }
    // `done` may run before saveAsync returns: nothing below touches the job.
    m_gateway.saveAsync(std::move(record), current.newText, force, this,
                        [this, id](CommandResult<QString> status, DocumentRecord updated) {
        onWritten(id, std::move(status), std::move(updated));
    }, replaceReadOnly);
}

void SaveController::onWritten(int id, CommandResult<QString> status, DocumentRecord updated)
{
    Job* current = job(id);
    if (!current)
        return;
    if (!current->tab) {
        finish(id);
        return;
    }
    if (!status) {
        toast(writeFailedText(status.error()), ToastKind::Error);
    } else if (status.value() == savedStatus) {
        commit(*current, std::move(updated));
    } else if (status.value() == conflictStatus && !current->forced && !current->newPath) {
        ask(id, QStringLiteral("File changed on disk"),
            QStringLiteral("%1 was modified by another program since you opened it.").arg(current->tab->doc.name),
            /*force=*/true, current->replaceReadOnly);
        return;
    } else if (status.value() == readOnlyStatus && !current->replaceReadOnly && !current->newPath) {
        // Replacing needs only the folder's permission: the file's own is asked of the user. The
        // stamp is still checked unless the user already chose to overwrite a changed file.
        ask(id, QStringLiteral("File is read-only"),
            QStringLiteral("%1 is read-only. Overwrite replaces it with your edits; it stays read-only.")
                .arg(current->tab->doc.name),
            current->forced, /*replaceReadOnly=*/true);
        return;
    } else if (current->forced) {
        toast(QStringLiteral("Save failed: the file changed on disk again. Your edits are intact."), ToastKind::Error);
    }
    finish(id);
}

void SaveController::ask(int id, const QString& title, const QString& text, bool force, bool replaceReadOnly)
{
    Job& current = *job(id);
    if (!m_hooks.ask) {
        finish(id);
        return;
    }
    current.asking = true;
    const Question question{title, text, QStringLiteral("Overwrite"), /*destructive=*/true};
    QPointer<SaveController> self(this);
    m_hooks.ask(*current.tab, question, [self, id, force, replaceReadOnly](bool overwrite) {
        Job* answered = self ? self->job(id) : nullptr;
        if (!answered)
            return;
        answered->asking = false;
        if (overwrite && answered->tab)
            self->write(id, force, replaceReadOnly);
        else
            self->finish(id);
    });
}

void SaveController::commit(Job& job, DocumentRecord updated)
{
    DocumentTab& tab = *job.tab;
    updated.text = job.newText;
    tab.doc = std::move(updated);
    tab.store->replaceText(job.newText);
    // Edits made while the save was in flight stay in the journal for the next save.
    tab.journal->clearSaved(job.snapshot);
    tab.fileName = tab.doc.name;
    tab.absPath = tab.doc.absPath;
    if (m_hooks.committed)
        m_hooks.committed(tab);
    toast(QStringLiteral("Saved"), ToastKind::Info);
}

void SaveController::finish(int id)
{
    auto it = m_jobs.find(id);
    if (it == m_jobs.end())
        return;
    DocumentTab* tab = it->second.tab;
    m_jobs.erase(it);
    if (tab)
        setSaving(*tab, false);
    if (m_hooks.updateCommands)
        m_hooks.updateCommands();
    emit finished(tab);
}

void SaveController::setSaving(DocumentTab& tab, bool saving)
{
    tab.saving = saving;
}

void SaveController::toast(const QString& text, ToastKind kind)
{
    if (m_hooks.toast)
        m_hooks.toast(text, kind);
}

} // namespace zendrel
