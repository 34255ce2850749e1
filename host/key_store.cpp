/*
 * Implements the key stores and the cached key flag. HostKeyStore hands each keychain command to a
 * single-thread pool through runBlocking, and the answer goes to a callback tied to a context
 * object. SettingsKeyStore only reads the legacy setting and refuses every change. KeyState
 * forwards its calls to whichever store it was given and keeps the flag from their answers.
 * connectKeyStore runs the legacy move first, and only then points the state at the store and
 * refreshes it.
 */
#include "host/key_store.h"

#include "host/blocking_call.h"
#include "host/credential_store.h"

#include <QSettings>

namespace zendrel {

namespace {

const QString legacyKey = QString::fromLatin1(kLegacyKeySetting);
const QString settingsStoreRefuses =
    QStringLiteral("The credential store is not connected yet; the key was not changed.");

// Trimmed of Unicode white space and line breaks, as the host trims it.
QString trimmedKey(const QString& text)
{
    // Trimmed by the host's own trimKey on the UTF-8 bytes, so both sides agree on what counts as
    // blank, e.g. " abc\n" becomes "abc".
    QByteArray utf8 = text.toUtf8();
    std::string_view trimmed = credentials::trimKey(std::string_view(utf8.constData(), utf8.size()));
    return QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
}

bool removeLegacySetting(QSettings& settings)
{
    // sync() writes the removal at once. Success needs no error status and the key gone
    // afterwards; anything else is a failure, and the value stays for the next start.
    settings.remove(legacyKey);
    settings.sync();
    return settings.status() == QSettings::NoError && !settings.contains(legacyKey);
}

} // namespace

HostKeyStore::HostKeyStore(CommandTable& commands) : m_commands(commands)
{
    m_worker.setMaxThreadCount(1); // one at a time keeps set, has and delete in call order
}

HostKeyStore::~HostKeyStore()
{
    // Waits for queued keychain calls before the pool and the command-table reference go away.
    m_worker.waitForDone();
}

void HostKeyStore::has(QObject* context, KeyHasDone done)
{
    CommandTable* commands = &m_commands;
    runBlocking(m_worker, context, [commands] { return commands->keychain_has(); },
                [done = std::move(done)](CommandResult<bool> stored) {
                    // keychain_has never fails; anything but a clear yes reads as no key.
                    done(stored && stored.value());
                });
}

void HostKeyStore::set(const QString& text, QObject* context, KeyDone done)
{
    QString key = trimmedKey(text);
    CommandTable* commands = &m_commands;
    // An all-blank text becomes a delete, e.g. " \n" trims to empty and runs keychain_delete.
    if (key.isEmpty()) {
        runBlocking(m_worker, context, [commands] { return commands->keychain_delete(); }, std::move(done));
        return;
    }
    // The trimmed copy is captured by value for the worker thread.
    runBlocking(m_worker, context, [commands, key] { return commands->keychain_set(key); }, std::move(done));
}

void HostKeyStore::remove(QObject* context, KeyDone done)
{
    CommandTable* commands = &m_commands;
    runBlocking(m_worker, context, [commands] { return commands->keychain_delete(); }, std::move(done));
}

SettingsKeyStore::SettingsKeyStore(QSettings& settings) : m_settings(settings) {}

void SettingsKeyStore::has(QObject*, KeyHasDone done)
{
    // Answers at once, before has returns; the context is not needed.
    done(!legacyKeyText(m_settings).isEmpty());
}

void SettingsKeyStore::set(const QString&, QObject*, KeyDone done)
{
    done(CommandResult<Nothing>::failure(settingsStoreRefuses));
}

void SettingsKeyStore::remove(QObject*, KeyDone done)
{
    done(CommandResult<Nothing>::failure(settingsStoreRefuses));
}

void KeyState::setFlag(bool stored)
{
    // Emits only on a real change, so a refresh with the same answer stays silent.
    if (m_hasKey == stored)
        return;
    m_hasKey = stored;
    emit hasKeyChanged(stored);
}

void KeyState::refresh(KeyHasDone done)
{
    // With no store, the cached flag is answered at once without asking anything.
    if (!m_store) {
        if (done)
            done(m_hasKey);
        return;
    }
    // Passing this as the context drops the answer if the KeyState is gone by then.
    m_store->has(this, [this, done = std::move(done)](bool stored) {
        setFlag(stored);
        if (done)
            done(stored);
    });
}

void KeyState::set(const QString& text, KeyDone done)
{
    // Held in a local so the inner has call asks the same store even if useStore changes it
    // meanwhile.
    KeyStore* store = m_store;
    if (!store) {
        if (done)
            done(CommandResult<Nothing>::failure(settingsStoreRefuses));
        return;
    }
    store->set(text, this, [this, store, done = std::move(done)](CommandResult<Nothing> result) {
        if (!result) {
            if (done)
                done(std::move(result));
            return;
        }
        // The flag is read back from the store rather than set to true, because a blank text
        // deleted the key instead of storing one.
        store->has(this, [this, done](bool stored) {
            setFlag(stored);
            if (done)
                done(Nothing{});
        });
    });
}

void KeyState::remove(KeyDone done)
{
    if (!m_store) {
        if (done)
            done(CommandResult<Nothing>::failure(settingsStoreRefuses));
        return;
    }
    m_store->remove(this, [this, done = std::move(done)](CommandResult<Nothing> result) {
        // Only a successful delete clears the flag; a failed one leaves it as it was.
        if (result)
            setFlag(false);
        if (done)
            done(std::move(result));
    });
}

QString legacyKeyText(QSettings& settings)
{
    // An unreadable settings file reads as no legacy key.
    if (settings.status() == QSettings::AccessError)
        return {};
    return trimmedKey(settings.value(legacyKey).toString());
}

void moveLegacyKey(QSettings& settings, KeyStore& store, QObject* context, std::function<void(LegacyKeyMove)> done)
{
    QString legacy = legacyKeyText(settings);
    QSettings* kept = &settings;
    KeyStore* target = &store;
    store.has(context, [kept, target, context, legacy, done = std::move(done)](bool stored) {
        if (stored) {
            // An empty legacy value counts as removed without touching the settings; a stored key
            // is never overwritten by the legacy one.
            bool removed = legacy.isEmpty() || removeLegacySetting(*kept);
            done(removed ? LegacyKeyMove::Skipped : LegacyKeyMove::Failed);
            return;
        }
        if (legacy.isEmpty()) {
            done(LegacyKeyMove::Skipped);
            return;
        }
        // Stored first, removed second: if the removal fails, the key exists in both places, and
        // the next start takes the stored branch and only removes it.
        target->set(legacy, context, [kept, done](CommandResult<Nothing> set) {
            // A failed set short-circuits the removal, so the legacy value stays.
            bool moved = set && removeLegacySetting(*kept);
            done(moved ? LegacyKeyMove::Migrated : LegacyKeyMove::Failed);
        });
    });
}

void connectKeyStore(QSettings& settings, KeyStore& store, KeyState& state, std::function<void(LegacyKeyMove)> done)
{
    KeyState* target = &state;
    KeyStore* connected = &store;
    // Using &state as the context means that if the state is destroyed first, neither the
    // connection step nor done runs.
    moveLegacyKey(settings, store, &state, [target, connected, done = std::move(done)](LegacyKeyMove outcome) {
        // Connected only after the move, so the refresh below sees a migrated key.
        target->useStore(connected);
        target->refresh();
        if (done)
            done(outcome);
    });
}

} // namespace zendrel
