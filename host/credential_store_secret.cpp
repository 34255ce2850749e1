// The credential store on Linux: one item in the Secret Service's default collection, found by
// its service and account attributes.
#include "host/credential_store.h"

#include "core/utf8_validate.h"

#include <libsecret/secret.h>

#include <memory>

namespace zendrel::credentials {

struct CredentialStore::Platform {
    GCancellable* cancellable = g_cancellable_new();
    ~Platform() { g_object_unref(cancellable); }
};

namespace {

constexpr const char* kLabel = "Zendrel: Anthropic API key";

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using BusPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

// Matching ignores the schema name, so an item another tool stored with the same two
// attributes is the same credential.
const SecretSchema* schema()
{
    static const SecretSchema built = [] {
        SecretSchema s{};
        s.name = "io.zendrel.app.ApiKey";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &built;
}

bool serviceMissing(const GError* error)
{
    if (error->domain == G_DBUS_ERROR)
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER
            || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_NO_SERVER;
    return false;
}

std::string messageOf(const GError* error)
{
    std::string cause = error->message ? error->message : "unknown failure";
    if (serviceMissing(error))
        return std::string(msgNoSecretService) + " (" + cause + ")";
    return "Secret Service: " + cause;
}

template <class T>
StoreResult<T> failed(const ErrorPtr& error)
{
    return StoreResult<T>::failure(messageOf(error.get()));
}

// A main context of one call's own, current on the calling thread while it lives. The D-Bus
// proxies attach their signal subscriptions to the thread's current context and release them
// through it after they are gone; a worker thread's context (Qt gives each thread one) is never
// run, so without this each call would leave its releases behind.
class CallContext {
public:
    CallContext() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context); }
    ~CallContext()
    {
        while (g_main_context_iteration(m_context, FALSE)) {
        }
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

private:
    GMainContext* m_context;
};

// One call's connection: a service object of its own, so no proxy is shared between threads.
struct Session {
    BusPtr bus;
    ServicePtr service;
};

StoreResult<Session> openSession(GCancellable* cancellable)
{
    GError* raw = nullptr;
    Session session;
    session.bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &raw));
    ErrorPtr error(raw);
    if (!session.bus) {
        // No session bus at all: a login without D-Bus.
        std::string cause = error && error->message ? error->message : "no session bus";
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
            return failed<Session>(error);
        return StoreResult<Session>::failure(std::string(msgNoSecretService) + " (" + cause + ")");
    }
    // GLib would end the whole process when this shared connection closes; a keyring that
    // goes away must not take the application with it.
    g_dbus_connection_set_exit_on_close(session.bus.get(), FALSE);
    session.service.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                                   cancellable, &raw));
    error.reset(raw);
    if (!session.service)
        return error ? failed<Session>(error) : StoreResult<Session>::failure(std::string(msgNoSecretService));
    return session;
}

AttributesPtr attributesOf(const std::string& service, const std::string& account)
{
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return AttributesPtr(table);
}

} // namespace

CredentialStore::CredentialStore(std::string service, std::string account)
    : m_service(std::move(service)), m_account(std::move(account)), m_platform(std::make_unique<Platform>())
{
}

CredentialStore::~CredentialStore() = default;

void CredentialStore::cancel()
{
    g_cancellable_cancel(m_platform->cancellable);
}

StoreResult<std::optional<std::string>> CredentialStore::readStored() const
{
    CallContext call; // outlives everything below: released proxies are cleaned up in it
    using Answer = StoreResult<std::optional<std::string>>;
    StoreResult<Session> session = openSession(m_platform->cancellable);
    if (!session)
        return Answer::failure(session.error());
    AttributesPtr attributes = attributesOf(m_service, m_account);
    GError* raw = nullptr;
    ValuePtr value(secret_service_lookup_sync(session.value().service.get(), schema(), attributes.get(),
                                              m_platform->cancellable, &raw));
    ErrorPtr error(raw);
    if (error)
        return failed<std::optional<std::string>>(error);
    if (!value)
        return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    std::string text(bytes ? bytes : "", bytes ? length : 0);
    if (!isValidUtf8(text))
        return std::optional<std::string>();
    return std::optional<std::string>(std::move(text));
}

StoreResult<Nothing> CredentialStore::writeStored(std::string_view key) const
{
    CallContext call; // outlives everything below: released proxies are cleaned up in it
    StoreResult<Session> session = openSession(m_platform->cancellable);
    if (!session)
        return StoreResult<Nothing>::failure(session.error());
    AttributesPtr attributes = attributesOf(m_service, m_account);
    ValuePtr value(secret_value_new(key.data(), static_cast<gssize>(key.size()), "text/plain"));
    GError* raw = nullptr;
    gboolean stored = secret_service_store_sync(session.value().service.get(), schema(), attributes.get(),
                                                SECRET_COLLECTION_DEFAULT, kLabel, value.get(),
                                                m_platform->cancellable, &raw);
    ErrorPtr error(raw);
    if (!stored)
        return error ? failed<Nothing>(error) : StoreResult<Nothing>::failure("Secret Service: the key was not stored");
    return Nothing{};
}

StoreResult<Nothing> CredentialStore::removeStored() const
{
    CallContext call; // outlives everything below: released proxies are cleaned up in it
    StoreResult<Session> session = openSession(m_platform->cancellable);
    if (!session)
        return StoreResult<Nothing>::failure(session.error());
    AttributesPtr attributes = attributesOf(m_service, m_account);
    GError* raw = nullptr;
    secret_service_clear_sync(session.value().service.get(), schema(), attributes.get(), m_platform->cancellable, &raw);
    ErrorPtr error(raw);
    // FALSE without an error means there was nothing to delete.
    if (error)
        return failed<Nothing>(error);
    return Nothing{};
}

} // namespace zendrel::credentials
