#pragma once
// The interface side of the stored API key: key stores (over the host's keychain commands, or
// over the legacy setting before the host is connected), the key state with its cached flag,
// and the start-up move of a key an earlier version kept in the persisted settings. The key
// itself never comes back to this side: only whether one is stored.

#include "host/command_table.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>

class QSettings;

namespace zendrel {

// The persisted setting where an earlier version kept the key; only read and removed.
inline constexpr const char* kLegacyKeySetting = "zd.anthropic.key";

using KeyHasDone = std::function<void(bool stored)>;
using KeyDone = std::function<void(CommandResult<Nothing> result)>;

// has, set and delete. Answers arrive on the GUI thread and are dropped when `context` is gone
// by then; a store may answer before the call returns.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    virtual void has(QObject* context, KeyHasDone done) = 0;
    // Stores the trimmed text, or removes the key when nothing is left after trimming.
    virtual void set(const QString& text, QObject* context, KeyDone done) = 0;
    virtual void remove(QObject* context, KeyDone done) = 0;
};

// Over keychain_has, keychain_set and keychain_delete, run one at a time and in call order on a
// worker thread: a keyring may keep a call waiting on its unlock prompt.
class HostKeyStore : public KeyStore {
public:
    explicit HostKeyStore(CommandTable& commands);
    ~HostKeyStore() override;

    void has(QObject* context, KeyHasDone done) override;
    void set(const QString& text, QObject* context, KeyDone done) override;
    void remove(QObject* context, KeyDone done) override;

private:
    CommandTable& m_commands;
    QThreadPool m_worker;
};

// The store in use until the host is connected: has answers whether the legacy setting holds a
// non-blank value. It never writes the setting, so set and remove are refused.
class SettingsKeyStore : public KeyStore {
public:
    explicit SettingsKeyStore(QSettings& settings);

    void has(QObject* context, KeyHasDone done) override;
    void set(const QString& text, QObject* context, KeyDone done) override;
    void remove(QObject* context, KeyDone done) override;

private:
    QSettings& m_settings;
};

// Whether a key is stored, cached so the AI features can ask without waiting. False until the
// first refresh; a failed set or delete leaves it as it was.
class KeyState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasKey() const { return m_hasKey; }
    // The store asked from now on (not owned; it must outlive its use here).
    void useStore(KeyStore* store) { m_store = store; }
    KeyStore* store() const { return m_store; }

    void refresh(KeyHasDone done = {});
    // The store's set, then the flag refreshed from the store's has.
    void set(const QString& text, KeyDone done = {});
    // The store's delete, then the flag cleared.
    void remove(KeyDone done = {});

signals:
    void hasKeyChanged(bool stored);

private:
    void setFlag(bool stored);

    KeyStore* m_store = nullptr;
    bool m_hasKey = false;
};

enum class LegacyKeyMove { Migrated, Skipped, Failed };

// The legacy setting, trimmed; empty when missing or unreadable.
QString legacyKeyText(QSettings& settings);

// Moves the legacy key into `store`: with a key already stored the legacy value is only
// removed; with none, it is stored and then removed; on any failure it stays for the next
// start. The outcome is for the caller's eyes only.
void moveLegacyKey(QSettings& settings, KeyStore& store, QObject* context, std::function<void(LegacyKeyMove)> done);

// The start-up step: the legacy move, then `state` uses `store` and refreshes its flag.
void connectKeyStore(QSettings& settings, KeyStore& store, KeyState& state,
                     std::function<void(LegacyKeyMove)> done = {});

} // namespace zendrel
