#include "edit/save_controller.h"

#include <QMetaObject>

namespace zendrel {

namespace {

const QString savedStatus = QStringLiteral("saved");
const QString conflictStatus = QStringLiteral("conflict");
const QString readOnlyStatus = QStringLiteral("read-only");

QString writeFailedText(const QString& message)
{
    return QStringLiteral("Save failed: %1. Your edits are intact \u2014 retry or export a copy.").arg(message);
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
    start(*tab, false);
}

void SaveController::saveAs()
{
    DocumentTab* tab = m_hooks.activeTab ? m_hooks.activeTab() : nullptr;
    if (!tab || !tab->store || !tab->journal || isSaving(tab))
        return;
    if (refuseReadOnly(*tab))
        return;
    start(*tab, true);
}

void SaveController::forgetTab(const DocumentTab* tab)
{
    for (auto& [id, job] : m_jobs)
        if (job.tab == tab)
            job.tab = nullptr;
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

void SaveController::start(DocumentTab& tab, bool saveAs)
{
    const int id = m_nextId++;
    Job& job = m_jobs[id];
    job.tab = &tab;
    job.saveAs = saveAs;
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
    if (current.saveAs) {
        // A record without a writable token is saved through the save dialog to a new path,
        // with no stamp check: exactly Save As, with the write off the interface thread.
        record.writable = false;
        record.token.reset();
    }
    // `done` may run before saveAsync returns (a cancelled dialog): nothing below touches the job.
    m_gateway.saveAsync(std::move(record), current.newText, force, this,
                        [this, id](CommandResult<QString> status, DocumentRecord updated) {
        onWritten(id, std::move(status), std::move(updated));
    }, replaceReadOnly);
}

bool SaveController::askToOverwrite(int id, const QString& title, const QString& text, bool force,
                                    bool replaceReadOnly)
{
    const bool overwrite = m_hooks.confirm && m_hooks.confirm(title, text, QStringLiteral("Overwrite"));
    // The question runs an event loop: the tab may have been closed meanwhile.
    Job* current = job(id);
    if (!overwrite || !current || !current->tab)
        return false;
    write(id, force, replaceReadOnly);
    return true;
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
    } else if (status.value() == conflictStatus && !current->forced && !current->saveAs) {
        const QString text =
            QStringLiteral("%1 was modified by another program since you opened it.").arg(current->tab->doc.name);
        if (askToOverwrite(id, QStringLiteral("File changed on disk"), text, true, current->replaceReadOnly))
            return;
    } else if (status.value() == readOnlyStatus && !current->replaceReadOnly && !current->saveAs) {
        // Replacing needs only the folder's permission: the file's own is asked of the user. The
        // stamp is still checked unless the user already chose to overwrite a changed file.
        const QString text = QStringLiteral("%1 is read-only. Overwrite replaces it with your edits; it stays read-only.")
                                 .arg(current->tab->doc.name);
        if (askToOverwrite(id, QStringLiteral("File is read-only"), text, current->forced, true))
            return;
    } else if (current->forced) {
        toast(QStringLiteral("Save failed: the file changed on disk again. Your edits are intact."), ToastKind::Error);
    }
    finish(id);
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
    if (TabState* live = m_hooks.liveStateOf ? m_hooks.liveStateOf(tab) : nullptr)
        live->saving = saving;
}

void SaveController::toast(const QString& text, ToastKind kind)
{
    if (m_hooks.toast)
        m_hooks.toast(text, kind);
}

} // namespace zendrel
