#include "platform/SecretServiceBackend.h"

#include "platform/Keychain.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vuvodozu {

namespace {

Q_LOGGING_CATEGORY(lcSecretService, "cz.ozrinvosgrave.vuvodozu.keychain")

const char *const kSchemaName = "cz.ozrinvosgrave.vuvodozu.Secret";
// Our own attributes; a caller's extra attribute never replaces one of them.
const char *const kReserved[] = {"service", "account", "group", "synced", "portable", "legacy", "xdg:schema"};

// Cancels the GLib call it guards when the time is up. The watch runs on its
// own thread because the guarded call blocks the caller's.
class Deadline
{
public:
    explicit Deadline(std::chrono::milliseconds timeout)
        : m_cancellable(g_cancellable_new())
    {
        m_watch = std::thread([this, timeout] {
            std::unique_lock lock(m_lock);
            if (!m_wake.wait_for(lock, timeout, [this] { return m_finished; })) {
                m_expired = true;
                g_cancellable_cancel(m_cancellable);
            }
        });
    }
    ~Deadline()
    {
        {
            std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_wake.notify_all();
        m_watch.join();
        g_object_unref(m_cancellable);
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    GCancellable *cancellable() const { return m_cancellable; }
    bool expired()
    {
        std::lock_guard lock(m_lock);
        return m_expired;
    }

private:
    GCancellable *m_cancellable;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_finished = false;
    bool m_expired = false;
    std::thread m_watch;
};

struct ErrorHolder
{
    GError *error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    GError **out()
    {
        if (error)
            g_clear_error(&error);
        return &error;
    }
};

struct Attributes
{
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    ~Attributes() { g_hash_table_unref(table); }
    Attributes() = default;
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    void set(const char *name, const QString &value)
    {
        g_hash_table_insert(table, g_strdup(name), g_strdup(value.toUtf8().constData()));
    }
    void set(const QByteArray &name, const QString &value) { set(name.constData(), value); }
};

struct ItemList
{
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

QVariantMap attributesOf(SecretItem *item)
{
    QVariantMap result;
    GHashTable *table = secret_item_get_attributes(item);
    if (!table)
        return result;
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &key, &value))
        result.insert(QString::fromUtf8(static_cast<const char *>(key)),
                      QString::fromUtf8(static_cast<const char *>(value)));
    g_hash_table_unref(table);
    return result;
}

bool isReserved(const QString &name)
{
    for (const char *reserved : kReserved) {
        if (name == QLatin1String(reserved))
            return true;
    }
    return false;
}

bool isLabelKey(const QString &name)
{
    // "labl" is the platform's own name of the label attribute.
    return name == QLatin1String("label") || name == QLatin1String("labl");
}

} // namespace

struct SecretServiceBackend::Private
{
    bool isolatesLegacy = false;
    Options options;
    // One call at a time: libsecret's objects are not meant to be shared
    // between threads mid-call, and keyring calls are short.
    std::recursive_mutex callLock;
    SecretService *service = nullptr;
    std::optional<std::chrono::steady_clock::time_point> quietUntil;

    ~Private() { dropService(); }

    void dropService()
    {
        if (service) {
            g_object_unref(service);
            service = nullptr;
        }
    }

    // Status of a failed GLib call; an unanswered call forgets the
    // connection so the next call starts afresh.
    int statusOf(const GError *error, Deadline &deadline, const char *what)
    {
        if (deadline.expired() || (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))) {
            qCWarning(lcSecretService) << "the keyring did not answer in time:" << what;
            dropService();
            quietUntil = std::chrono::steady_clock::now() + options.quietAfterTimeout;
            return KeychainStatus::notAvailable;
        }
        if (error && g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
            return KeychainStatus::interactionNotAllowed;
        if (error && g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT))
            return KeychainStatus::itemNotFound;
        qCWarning(lcSecretService) << "keyring call failed:" << what
                                   << (error ? QString::fromUtf8(error->message) : QString());
        dropService();
        return KeychainStatus::notAvailable;
    }

    // Connects on first use (and after a failure).
    int connect(Deadline &deadline)
    {
        if (service)
            return KeychainStatus::success;
        if (quietUntil && std::chrono::steady_clock::now() < *quietUntil)
            return KeychainStatus::notAvailable;
        quietUntil.reset();
        ErrorHolder error;
        service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                           deadline.cancellable(), error.out());
        if (!service)
            return statusOf(error.error, deadline, "connect");
        // GLib ends the process when the session bus goes away unless told
        // otherwise; losing the keyring must not end the program.
        if (GDBusConnection *connection = g_dbus_proxy_get_connection(G_DBUS_PROXY(service)))
            g_dbus_connection_set_exit_on_close(connection, FALSE);
        return KeychainStatus::success;
    }

    void fillQuery(Attributes &attributes, const std::optional<KeychainPlacement> &placement,
                   const QString &serviceName, const QString *account)
    {
        attributes.set("service", serviceName);
        if (account)
            attributes.set("account", *account);
        if (placement) {
            attributes.set("group", placement->group);
            if (placement->synced)
                attributes.set("synced", QStringLiteral("1"));
        } else {
            attributes.set("legacy", QStringLiteral("1"));
        }
    }

    // Items matching the query; `status` is 0 or the failure.
    int search(Deadline &deadline, const std::optional<KeychainPlacement> &placement, const QString &serviceName,
               const QString *account, bool loadSecrets, ItemList &found)
    {
        if (const int status = connect(deadline); status != KeychainStatus::success)
            return status;
        Attributes query;
        fillQuery(query, placement, serviceName, account);
        const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
        ErrorHolder error;
        found.items = secret_service_search_sync(service, nullptr, query.table, SecretSearchFlags(flags),
                                                 deadline.cancellable(), error.out());
        if (error.error)
            return statusOf(error.error, deadline, "search");
        return KeychainStatus::success;
    }

    // The collection new items go into; null with a status when it cannot be used.
    SecretCollection *collection(Deadline &deadline, int &status)
    {
        status = connect(deadline);
        if (status != KeychainStatus::success)
            return nullptr;
        ErrorHolder error;
        SecretCollection *collection = secret_collection_for_alias_sync(
            service, options.collectionAlias.toUtf8().constData(), SECRET_COLLECTION_NONE, deadline.cancellable(),
            error.out());
        if (error.error) {
            status = statusOf(error.error, deadline, "collection");
            return nullptr;
        }
        if (!collection) {
            // Making a collection would ask the user for a password.
            qCWarning(lcSecretService) << "the keyring has no collection" << options.collectionAlias;
            status = KeychainStatus::notAvailable;
            return nullptr;
        }
        status = KeychainStatus::success;
        return collection;
    }

    // What "nothing matched" means: absent, unless the collection is locked,
    // when locked items may simply not be visible.
    int statusOfNothingFound(Deadline &deadline)
    {
        int status = KeychainStatus::success;
        SecretCollection *target = collection(deadline, status);
        if (!target)
            return status;
        const bool locked = secret_collection_get_locked(target);
        g_object_unref(target);
        return locked ? KeychainStatus::interactionNotAllowed : KeychainStatus::itemNotFound;
    }

    int removeItems(Deadline &deadline, GList *items)
    {
        for (GList *node = items; node; node = node->next) {
            auto *item = static_cast<SecretItem *>(node->data);
            if (secret_item_get_locked(item))
                return KeychainStatus::interactionNotAllowed;
            ErrorHolder error;
            if (!secret_item_delete_sync(item, deadline.cancellable(), error.out()))
                return statusOf(error.error, deadline, "delete");
        }
        return KeychainStatus::success;
    }
};

SecretServiceBackend::SecretServiceBackend(bool isolatesLegacy, Options options)
    : d(std::make_unique<Private>())
{
    d->isolatesLegacy = isolatesLegacy;
    d->options = std::move(options);
}

SecretServiceBackend::SecretServiceBackend(bool isolatesLegacy)
    : SecretServiceBackend(isolatesLegacy, Options{})
{
}

SecretServiceBackend::~SecretServiceBackend() = default;

bool SecretServiceBackend::isolatesLegacy() const
{
    return d->isolatesLegacy;
}

KeychainItemRead SecretServiceBackend::readItem(const std::optional<KeychainPlacement> &placement,
                                                const QString &service, const QString &account, bool)
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    ItemList found;
    if (const int status = d->search(deadline, placement, service, &account, true, found);
        status != KeychainStatus::success)
        return {status, std::nullopt};
    bool sawLocked = false;
    for (GList *node = found.items; node; node = node->next) {
        auto *item = static_cast<SecretItem *>(node->data);
        if (secret_item_get_locked(item)) {
            sawLocked = true;
            continue;
        }
        SecretValue *value = secret_item_get_secret(item);
        if (!value) {
            ErrorHolder error;
            if (!secret_item_load_secret_sync(item, deadline.cancellable(), error.out()))
                return {d->statusOf(error.error, deadline, "read"), std::nullopt};
            value = secret_item_get_secret(item);
        }
        if (!value)
            return {KeychainStatus::success, std::nullopt};
        gsize length = 0;
        const gchar *data = secret_value_get(value, &length);
        QByteArray bytes(data, qsizetype(length));
        secret_value_unref(value);
        return {KeychainStatus::success, std::move(bytes)};
    }
    if (sawLocked)
        return {KeychainStatus::interactionNotAllowed, std::nullopt};
    return {d->statusOfNothingFound(deadline), std::nullopt};
}

int SecretServiceBackend::itemExists(const std::optional<KeychainPlacement> &placement, const QString &service,
                                     const QString &account)
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    ItemList found;
    if (const int status = d->search(deadline, placement, service, &account, false, found);
        status != KeychainStatus::success)
        return status;
    if (found.items)
        return KeychainStatus::success;
    return d->statusOfNothingFound(deadline);
}

int SecretServiceBackend::writeItem(const std::optional<KeychainPlacement> &placement, const QByteArray &bytes,
                                    const QString &service, const QString &account, const QVariantMap &attributes)
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    const bool replaceWhole = !placement && !attributes.isEmpty();
    ItemList found;
    if (const int status = d->search(deadline, placement, service, &account, false, found);
        status != KeychainStatus::success)
        return status;

    SecretValue *value = secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream");
    const auto release = qScopeGuard([value] { secret_value_unref(value); });

    if (found.items && !replaceWhole) {
        auto *item = static_cast<SecretItem *>(found.items->data);
        if (secret_item_get_locked(item))
            return KeychainStatus::interactionNotAllowed;
        ErrorHolder error;
        if (!secret_item_set_secret_sync(item, value, deadline.cancellable(), error.out()))
            return d->statusOf(error.error, deadline, "update");
        return KeychainStatus::success;
    }
    if (found.items) {
        // A legacy item with new attributes is replaced whole, so no stale
        // attribute survives.
        if (const int status = d->removeItems(deadline, found.items); status != KeychainStatus::success)
            return status;
    }

    int status = KeychainStatus::success;
    SecretCollection *target = d->collection(deadline, status);
    if (!target)
        return status;
    const auto releaseCollection = qScopeGuard([target] { g_object_unref(target); });
    if (secret_collection_get_locked(target))
        return KeychainStatus::interactionNotAllowed;

    Attributes stored;
    d->fillQuery(stored, placement, service, &account);
    stored.set("xdg:schema", QString::fromLatin1(kSchemaName));
    QString label = service + QStringLiteral(" (") + account + QLatin1Char(')');
    if (placement) {
        stored.set("synced", placement->synced ? QStringLiteral("1") : QStringLiteral("0"));
        stored.set("portable", placement->portable ? QStringLiteral("1") : QStringLiteral("0"));
    } else {
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            if (isLabelKey(it.key()))
                label = it.value().toString();
            else if (!isReserved(it.key()))
                stored.set(it.key().toUtf8(), it.value().toString());
        }
    }
    ErrorHolder error;
    SecretItem *created = secret_item_create_sync(target, nullptr, stored.table, label.toUtf8().constData(), value,
                                                  SECRET_ITEM_CREATE_NONE, deadline.cancellable(), error.out());
    if (!created)
        return d->statusOf(error.error, deadline, "create");
    g_object_unref(created);
    return KeychainStatus::success;
}

int SecretServiceBackend::deleteItem(const std::optional<KeychainPlacement> &placement, const QString &service,
                                     const QString &account, bool)
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    ItemList found;
    if (const int status = d->search(deadline, placement, service, &account, false, found);
        status != KeychainStatus::success)
        return status;
    if (!found.items)
        return d->statusOfNothingFound(deadline);
    return d->removeItems(deadline, found.items);
}

KeychainAccountList SecretServiceBackend::listAccounts(const std::optional<KeychainPlacement> &placement,
                                                       const QString &service)
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    ItemList found;
    if (const int status = d->search(deadline, placement, service, nullptr, false, found);
        status != KeychainStatus::success)
        return {status, {}};
    KeychainAccountList result;
    for (GList *node = found.items; node; node = node->next) {
        auto *item = static_cast<SecretItem *>(node->data);
        if (secret_item_get_locked(item))
            return {KeychainStatus::interactionNotAllowed, {}};
        const auto account = attributesOf(item).value(QStringLiteral("account"));
        if (account.isValid())
            result.accounts.append(account.toString());
    }
    if (!found.items) {
        const int status = d->statusOfNothingFound(deadline);
        if (status != KeychainStatus::itemNotFound)
            return {status, {}};
    }
    return result;
}

std::optional<SecretServiceBackend::ItemDetails> SecretServiceBackend::details(
    const std::optional<KeychainPlacement> &placement, const QString &service, const QString &account)
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    ItemList found;
    if (d->search(deadline, placement, service, &account, false, found) != KeychainStatus::success || !found.items)
        return std::nullopt;
    auto *item = static_cast<SecretItem *>(found.items->data);
    gchar *label = secret_item_get_label(item);
    ItemDetails details{QString::fromUtf8(label), attributesOf(item)};
    g_free(label);
    return details;
}

int SecretServiceBackend::lockCollection()
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    int status = KeychainStatus::success;
    SecretCollection *target = d->collection(deadline, status);
    if (!target)
        return status;
    GList *objects = g_list_append(nullptr, target);
    ErrorHolder error;
    const gint count = secret_service_lock_sync(d->service, objects, deadline.cancellable(), nullptr, error.out());
    g_list_free(objects);
    g_object_unref(target);
    if (error.error)
        return d->statusOf(error.error, deadline, "lock");
    return count > 0 ? KeychainStatus::success : KeychainStatus::interactionNotAllowed;
}

int SecretServiceBackend::unlockCollectionWithPassword(const QByteArray &password)
{
    std::lock_guard guard(d->callLock);
    Deadline deadline(d->options.timeout);
    int status = KeychainStatus::success;
    SecretCollection *target = d->collection(deadline, status);
    if (!target)
        return status;
    const QByteArray path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(target));
    g_object_unref(target);
    // Held on its own: a failure below lets go of the service and its proxies.
    GDBusConnection *bus = G_DBUS_CONNECTION(g_object_ref(g_dbus_proxy_get_connection(G_DBUS_PROXY(d->service))));
    const auto releaseBus = qScopeGuard([bus] { g_object_unref(bus); });

    // The password travels in a plain session of this same connection.
    ErrorHolder error;
    GVariant *opened = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string("")), G_VARIANT_TYPE("(vo)"), G_DBUS_CALL_FLAGS_NONE, -1,
        deadline.cancellable(), error.out());
    if (!opened)
        return d->statusOf(error.error, deadline, "open plain session");
    GVariant *output = nullptr;
    const gchar *sessionPath = nullptr;
    g_variant_get(opened, "(v&o)", &output, &sessionPath);
    const QByteArray session(sessionPath);
    g_variant_unref(output);
    g_variant_unref(opened);

    GVariantBuilder parameters;
    g_variant_builder_init(&parameters, G_VARIANT_TYPE("ay"));
    GVariant *secret = g_variant_new(
        "(o@ay@ays)", session.constData(), g_variant_builder_end(&parameters),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.constData(), password.size(), 1), "text/plain");
    GVariant *unlocked = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", path.constData(), secret), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        deadline.cancellable(), error.out());
    status = unlocked ? KeychainStatus::success : d->statusOf(error.error, deadline, "unlock");
    if (unlocked)
        g_variant_unref(unlocked);
    GVariant *closed = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", session.constData(),
                                                   "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (closed)
        g_variant_unref(closed);
    // Cached proxies still think the collection is locked.
    d->dropService();
    return status;
}

} // namespace vuvodozu
