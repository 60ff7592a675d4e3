#pragma once

// Icons of websites the brand catalogue does not know. `Logos` (one per
// open account) keeps them in memory and in the account's "loga" folder,
// and fetches a missing one from the site itself, once, only over https
// from public hosts, with small downloads, short time-outs, no cookies and
// every redirect checked, and only while the user allows it.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vuvodozu {

class DataVault;
class UserDefaults;

namespace websiteIconLimits {
inline constexpr qint64 kMaxBodyBytes = 2'000'000;
inline constexpr qsizetype kPageBytes = 300'000;
inline constexpr qsizetype kMaxCandidates = 8;
inline constexpr int kMinWidth = 16;
// A chain of redirects longer than this is given up.
inline constexpr int kMaxRedirects = 10;
inline constexpr std::chrono::milliseconds kRequestTimeout{10'000};
inline constexpr std::chrono::milliseconds kResourceTimeout{20'000};
} // namespace websiteIconLimits

// The answer to one request whose redirects were not followed.
struct WebsiteIconAnswer
{
    int status = 0;
    QUrl url;                     // where the answer came from
    std::optional<QUrl> location; // a redirect's target, as sent
    QByteArray body;
};

// One GET at a time, redirects never followed.
class WebsiteIconTransport
{
public:
    using Done = std::function<void(std::optional<WebsiteIconAnswer>)>;
    virtual ~WebsiteIconTransport();
    // Calls done exactly once, later, on the calling thread: none on a
    // transport error, a time-out, or a body longer than the limit.
    virtual void get(const QUrl &url, Done done) = 0;
};

// The transport over the network: no cache, no cookies, a request time-out
// of 10 seconds and a resource time-out of 20, bodies bounded.
class NetworkWebsiteIconTransport final : public WebsiteIconTransport
{
public:
    // A manager of its own unless one is given (it must outlive this).
    explicit NetworkWebsiteIconTransport(QNetworkAccessManager *manager = nullptr);
    ~NetworkWebsiteIconTransport() override;

    void get(const QUrl &url, Done done) override;
    void setResourceTimeout(std::chrono::milliseconds timeout) { m_resourceTimeout = timeout; }

private:
    std::unique_ptr<QNetworkAccessManager> m_own;
    QNetworkAccessManager *m_manager;
    std::chrono::milliseconds m_resourceTimeout = websiteIconLimits::kResourceTimeout;
};

// Looks a host name up; answers once, later, on the calling thread, with
// no addresses when the name does not resolve.
using HostResolver = std::function<void(const QString &host, std::function<void(QList<QHostAddress>)> done)>;
HostResolver systemHostResolver();

// The icon links a home page declares, absolute against `base`, largest
// declared size first (document order among equals).
QList<QUrl> websiteIconLinks(const QByteArray &page, const QUrl &base);

class Logos : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        std::shared_ptr<WebsiteIconTransport> transport; // default: the network
        HostResolver resolve;                           // default: the system's resolver
        std::shared_ptr<const DataVault> vault;         // default: plain files
        // The stored name of a plain file name in the folder; none means the
        // plain name itself.
        std::function<std::optional<QString>(const QString &folder, const QString &plainName)> diskName;
        // Read for "privacy.fetchWebsiteIcons" and "privacy.pauseOutsideSending";
        // default: the standard suite. Must outlive the Logos.
        const UserDefaults *defaults = nullptr;
    };

    enum class OnDiskKind { image, missing, unknown };
    struct OnDisk
    {
        OnDiskKind kind = OnDiskKind::unknown;
        QByteArray bytes; // kind image: the opened bytes
    };

    // The folder is "loga" beside the state file; it is made (with any
    // missing parents) now, and a failure is ignored.
    Logos(const QString &stateFilePath, Services services, QObject *parent = nullptr);
    // With the network, the system's resolver, plain files and the standard defaults.
    explicit Logos(const QString &stateFilePath, QObject *parent = nullptr);
    ~Logos() override;

    // The key of an address, domain or host: its host, lower-cased, without
    // "www.", keeping only letters, digits, "." and "-". May be empty.
    static QString key(QStringView text);

    // The icon when it is in memory; otherwise none, and its loading starts
    // unless it was started before. Main thread.
    std::optional<QImage> image(QStringView text);
    // Raised by one whenever an icon arrives in memory or the cache is cleared.
    int revision() const { return m_revision; }
    // Forgets every icon in memory and on disk. Main thread.
    void clear();

    const QString &folder() const { return m_folder; }
    // What the folder holds for a key. Any thread.
    OnDisk readFromDisk(const QString &key) const;

Q_SIGNALS:
    void revisionChanged(int revision);

private:
    struct Fetch;

    void load(const QString &key);
    void loaded(const QString &key, const OnDisk &onDisk);
    void fetch(const QString &key);
    void fetched(const QString &key, const std::optional<QImage> &icon);
    bool fetchingAllowed() const;
    bool sendingAllowed() const;
    std::optional<QString> storedName(const QString &plainName) const;
    void raiseRevision();

    QString m_folder;
    Services m_services;
    int m_revision = 0;
    QHash<QString, QImage> m_memory;
    QSet<QString> m_asked;
    // Bumped by clear, so work started before it does not fill the memory.
    quint64 m_generation = 0;
};

} // namespace vuvodozu
