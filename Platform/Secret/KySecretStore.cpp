/*
 * Stores, finds and removes secrets in the desktop keyring through libsecret's blocking calls.
 * Each public call builds a Request, which starts a timer, reaches the session bus and the
 * service, and turns the attributes into libsecret's form; the call then makes its one item
 * operation and maps the outcome to a Status. One cancellable runs through all these steps, so the
 * answer time covers the whole sequence rather than each step. No service object is kept between
 * calls, so each call finds out afresh whether the keyring is usable.
 */
#include "Platform/Secret/KySecretStore.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace KySecret {

namespace {

// Cancels the calls given its cancellable once the answer time has passed;
// libsecret's blocking calls return as soon as that happens.
class Deadline
{
public:
    explicit Deadline(std::chrono::milliseconds answerTime) : m_cancellable(g_cancellable_new())
    {
        // The thread starts in the constructor body, when the mutex, the condition variable and
        // the flag it uses already exist. The predicate covers both a spurious wake-up and a
        // destructor that ran before the wait began: with m_finished set, wait_for returns true
        // and nothing is cancelled.
        m_timer = std::thread([this, answerTime] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, answerTime, [this] { return m_finished; }))
                g_cancellable_cancel(m_cancellable);
        });
    }
    ~Deadline()
    {
        {
            // The flag changes under the mutex so that the timer cannot miss the notification
            // between testing it and going to sleep; a miss would hold the join below for the rest
            // of the answer time.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_timer.join();
        g_object_unref(m_cancellable);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* Cancellable() const { return m_cancellable; }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_timer;
};

template <typename T> struct GObjectDeleter
{
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct SchemaDeleter
{
    void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
struct HashTableDeleter
{
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ErrorDeleter
{
    void operator()(GError* error) const { g_error_free(error); }
};

// Attribute names and values as libsecret takes them; the strings stay owned
// by the caller's map.
std::unique_ptr<GHashTable, HashTableDeleter> AttributeTable(const Attributes& attributes)
{
    // Made without destroy functions, so freeing the table leaves the strings alone.
    std::unique_ptr<GHashTable, HashTableDeleter> table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : attributes)
        g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    return table;
}

// Declares each attribute name as a string attribute; the values play no part here. With
// SECRET_SCHEMA_NONE the schema name takes part in matching, so items stored under another schema
// name are not found even when the attributes agree.
std::unique_ptr<SecretSchema, SchemaDeleter> Schema(std::string_view name, const Attributes& attributes)
{
    std::unique_ptr<GHashTable, HashTableDeleter> types(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& entry : attributes)
        g_hash_table_insert(types.get(), const_cast<char*>(entry.first.c_str()),
                            GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
    const std::string schemaName(name);
    return std::unique_ptr<SecretSchema, SchemaDeleter>(
        secret_schema_newv(schemaName.c_str(), SECRET_SCHEMA_NONE, types.get()));
}

// The session bus, told not to end the process when the bus goes away (its
// default). libsecret shares this connection while the reference is held.
GObjectPtr<GDBusConnection> SessionBus(GCancellable* cancellable)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    if (!bus)
        return nullptr;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // The bus connection is shared within the process, so it may have been closed before this
    // call; it is then given up like a missing one.
    if (g_dbus_connection_is_closed(bus)) {
        g_object_unref(bus);
        return nullptr;
    }
    return GObjectPtr<GDBusConnection>(bus);
}

// An open service whose default collection is there and unlocked; null
// otherwise.
struct OpenService
{
    // Declared first and so destroyed last: the connection reference outlasts the service that
    // uses it.
    GObjectPtr<GDBusConnection> bus;
    GObjectPtr<SecretService> service;
};

OpenService Open(GCancellable* cancellable)
{
    OpenService open;
    open.bus = SessionBus(cancellable);
    if (!open.bus)
        return open;
    GError* error = nullptr;
    SecretService* service =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    std::unique_ptr<GError, ErrorDeleter> serviceError(error);
    if (!service)
        return open;
    GObjectPtr<SecretService> owned(service);
    error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
    std::unique_ptr<GError, ErrorDeleter> collectionError(error);
    // A null collection without an error means that no collection has the default alias; it counts
    // as unusable too.
    if (!collection)
        return open;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    // Unlocking would ask the user through a prompt: a locked keyring is
    // treated as no keyring.
    if (locked)
        return open;
    open.service = std::move(owned);
    return open;
}

// One call: its deadline, the open service, and the item's schema and
// attributes as libsecret takes them.
struct Request
{
    // Members are built in declaration order: the deadline comes first because Open already needs
    // its cancellable, and it is destroyed last. The table only borrows the attribute strings, so
    // the caller's map has to live as long as the request.
    Request(std::string_view schemaName, const Attributes& attributes, std::chrono::milliseconds answerTime)
        : deadline(answerTime), open(Open(deadline.Cancellable())), schema(Schema(schemaName, attributes)),
          table(AttributeTable(attributes))
    {
    }
    bool Usable() const { return open.service != nullptr; }
    SecretService* Service() const { return open.service.get(); }
    GCancellable* Cancellable() const { return deadline.Cancellable(); }

    Deadline deadline;
    OpenService open;
    std::unique_ptr<SecretSchema, SchemaDeleter> schema;
    std::unique_ptr<GHashTable, HashTableDeleter> table;
};

} // namespace

Status Store(std::string_view schema, const Attributes& attributes, std::string_view label, std::string_view secret,
             std::chrono::milliseconds answerTime)
{
    const Request request(schema, attributes, answerTime);
    if (!request.Usable())
        return Status::Unavailable;
    const std::string labelText(label);
    // The length is passed explicitly, so a secret may hold zero bytes.
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* error = nullptr;
    const gboolean stored =
        secret_service_store_sync(request.Service(), request.schema.get(), request.table.get(),
                                  SECRET_COLLECTION_DEFAULT, labelText.c_str(), value, request.Cancellable(), &error);
    secret_value_unref(value);
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    return stored ? Status::Done : Status::Unavailable;
}

LookupResult Lookup(std::string_view schema, const Attributes& attributes, std::chrono::milliseconds answerTime)
{
    LookupResult result;
    const Request request(schema, attributes, answerTime);
    if (!request.Usable())
        return result;
    GError* error = nullptr;
    // Without SECRET_SEARCH_UNLOCK: a locked item stays locked and unread.
    GList* items = secret_service_search_sync(request.Service(), request.schema.get(), request.table.get(),
                                              SECRET_SEARCH_LOAD_SECRETS, request.Cancellable(), &error);
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    if (error)
        return result;
    if (!items) {
        result.status = Status::NotFound;
        return result;
    }
    SecretItem* item = SECRET_ITEM(items->data);
    // A match that is still locked yields no value: the status then stays Unavailable, not
    // NotFound, since the item does exist.
    if (SecretValue* value = secret_item_get_secret(item)) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        result.secret.assign(bytes, length);
        result.status = Status::Done;
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

Status Clear(std::string_view schema, const Attributes& attributes, std::chrono::milliseconds answerTime)
{
    const Request request(schema, attributes, answerTime);
    if (!request.Usable())
        return Status::Unavailable;
    GError* error = nullptr;
    const gboolean removed = secret_service_clear_sync(request.Service(), request.schema.get(), request.table.get(),
                                                       request.Cancellable(), &error);
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    // A false result alone does not tell a failed call from an empty match, so the error is tested
    // first: an error gives Unavailable, false without one gives NotFound.
    if (error)
        return Status::Unavailable;
    return removed ? Status::Done : Status::NotFound;
}

} // namespace KySecret
