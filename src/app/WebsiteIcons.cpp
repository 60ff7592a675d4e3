#include "app/WebsiteIcons.h"

#include "accounts/DataVault.h"
#include "app/MemoryURLCache.h"
#include "app/WebsiteIconSafety.h"
#include "platform/FileOps.h"
#include "platform/PrivacySettings.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace lim = websiteIconLimits;

namespace {

const QString kFetchKey = u"privacy.fetchWebsiteIcons"_s;
const QByteArray kUserAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15";
const QByteArray kMarker = "none";

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A name from elsewhere (the vault) must stay a plain name inside the folder.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

std::optional<QImage> decodedIcon(const QByteArray &bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return std::nullopt;
    return image;
}

} // namespace

WebsiteIconTransport::~WebsiteIconTransport() = default;

// ---- the network transport

NetworkWebsiteIconTransport::NetworkWebsiteIconTransport(QNetworkAccessManager *manager)
    : m_own(manager ? nullptr : std::unique_ptr<QNetworkAccessManager>(makeNetworkAccessManager())), m_manager(manager ? manager : m_own.get())
{
}

NetworkWebsiteIconTransport::~NetworkWebsiteIconTransport() = default;

void NetworkWebsiteIconTransport::get(const QUrl &url, Done done)
{
    QNetworkRequest request(url);
    // Redirects are decided by the caller, one hop at a time.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setTransferTimeout(int(lim::kRequestTimeout.count()));

    QNetworkReply *reply = m_manager->get(request);
    struct State
    {
        QByteArray body;
        bool over = false;
        Done done;
    };
    auto state = std::make_shared<State>();
    state->done = std::move(done);

    const auto finish = [reply, state](std::optional<WebsiteIconAnswer> answer) {
        if (state->over)
            return;
        state->over = true;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
        state->done(std::move(answer));
    };
    const auto announcedTooMuch = [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() && length.toLongLong() > lim::kMaxBodyBytes;
    };
    const auto take = [reply, state] {
        state->body += reply->readAll();
        return state->body.size() <= lim::kMaxBodyBytes;
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [finish, announcedTooMuch] {
        if (announcedTooMuch())
            finish(std::nullopt);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [finish, announcedTooMuch, take] {
        if (announcedTooMuch() || !take())
            finish(std::nullopt);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finish, announcedTooMuch, take, state] {
        if (announcedTooMuch() || !take())
            return finish(std::nullopt);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP error status is still an answer; anything without a status is not.
        if (!status.isValid())
            return finish(std::nullopt);
        WebsiteIconAnswer answer;
        answer.status = status.toInt();
        answer.url = reply->url();
        const QVariant location = reply->header(QNetworkRequest::LocationHeader);
        if (location.isValid())
            answer.location = location.toUrl();
        answer.body = state->body;
        finish(std::move(answer));
    });
    QTimer::singleShot(m_resourceTimeout, reply, [finish] { finish(std::nullopt); });
}

HostResolver systemHostResolver()
{
    return [](const QString &host, std::function<void(QList<QHostAddress>)> done) {
        QHostInfo::lookupHost(host, qApp, [done = std::move(done)](const QHostInfo &info) {
            done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
        });
    };
}

// ---- the home page's links

QList<QUrl> websiteIconLinks(const QByteArray &page, const QUrl &base)
{
    static const QRegularExpression tagPattern(u"<link\\s[^>]*rel\\s*=\\s*[\"'][^\"']*icon[^\"']*[\"'][^>]*>"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hrefPattern(u"href\\s*=\\s*[\"']([^\"']+)[\"']"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sizesPattern(u"sizes\\s*=\\s*[\"']([^\"']+)[\"']"_s,
                                                 QRegularExpression::CaseInsensitiveOption);

    const QString text = QString::fromUtf8(page.left(lim::kPageBytes));
    QList<std::pair<int, QUrl>> links;
    for (auto tags = tagPattern.globalMatch(text); tags.hasNext();) {
        const QString tag = tags.next().captured(0);
        const auto href = hrefPattern.match(tag);
        if (!href.hasMatch())
            continue;
        const QUrl relative(href.captured(1), QUrl::StrictMode);
        if (!relative.isValid())
            continue;
        const QUrl link = base.resolved(relative);
        if (!link.isValid())
            continue;
        int size = 0;
        if (const auto sizes = sizesPattern.match(tag); sizes.hasMatch()) {
            const QStringList pieces = sizes.captured(1).split(u'x', Qt::SkipEmptyParts);
            bool whole = false;
            const int first = pieces.isEmpty() ? 0 : pieces.first().toInt(&whole);
            size = whole ? first : 0;
        }
        links.append({size, link});
    }
    std::stable_sort(links.begin(), links.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<QUrl> sorted;
    for (const auto &link : std::as_const(links))
        sorted.append(link.second);
    return sorted;
}

// ---- one fetch from the web, on the main thread

struct Logos::Fetch : std::enable_shared_from_this<Logos::Fetch>
{
    using Done = std::function<void(std::optional<QImage>)>;
    using AnswerDone = std::function<void(std::optional<WebsiteIconAnswer>)>;

    QString key;
    std::shared_ptr<WebsiteIconTransport> transport;
    HostResolver resolve;
    Done done;
    QList<QUrl> candidates;
    qsizetype next = 0;

    void start()
    {
        const QUrl page(u"https://"_s + key + u"/"_s, QUrl::StrictMode);
        if (!page.isValid() || !LinkSafety::isFetchableURL(page))
            return tryCandidates({}, page);
        auto self = shared_from_this();
        download(page, [self, page](std::optional<WebsiteIconAnswer> answer) {
            if (!answer || answer->status != 200)
                return self->tryCandidates({}, page);
            const QUrl base = answer->url.isValid() ? answer->url : page;
            self->tryCandidates(websiteIconLinks(answer->body, base), page);
        });
    }

    void tryCandidates(QList<QUrl> links, const QUrl &)
    {
        for (const char16_t *file : {u"apple-touch-icon.png", u"apple-touch-icon-precomposed.png", u"favicon.ico"})
            links.append(QUrl(u"https://"_s + key + u"/"_s + QString::fromUtf16(file)));
        candidates = links.mid(0, lim::kMaxCandidates);
        next = 0;
        tryNext();
    }

    void tryNext()
    {
        while (next < candidates.size() && !LinkSafety::isFetchableURL(candidates.at(next)))
            ++next;
        if (next >= candidates.size())
            return done(std::nullopt);
        const QUrl candidate = candidates.at(next++);
        auto self = shared_from_this();
        download(candidate, [self](std::optional<WebsiteIconAnswer> answer) {
            if (answer && answer->status == 200) {
                const auto icon = decodedIcon(answer->body);
                if (icon && icon->width() >= lim::kMinWidth)
                    return self->done(icon);
            }
            self->tryNext();
        });
    }

    // A download whose redirects are followed only to fetchable addresses
    // of hosts that resolve to public addresses only; a refused redirect
    // leaves the redirect answer as the final one.
    void download(const QUrl &url, AnswerDone answered) { follow(url, lim::kMaxRedirects, std::nullopt, std::move(answered)); }

    void follow(const QUrl &url, int redirectsLeft, std::optional<WebsiteIconAnswer> refused, AnswerDone answered)
    {
        auto self = shared_from_this();
        resolve(url.host(QUrl::FullyEncoded),
                [self, url, redirectsLeft, refused = std::move(refused),
                 answered = std::move(answered)](const QList<QHostAddress> &addresses) mutable {
                    const bool allPublic =
                        !addresses.isEmpty()
                        && std::all_of(addresses.cbegin(), addresses.cend(), &LinkSafety::isPublicAddress);
                    if (!allPublic)
                        return answered(std::move(refused));
                    self->transport->get(url, [self, url, redirectsLeft, answered = std::move(answered)](
                                                  std::optional<WebsiteIconAnswer> answer) mutable {
                        if (!answer || !isRedirect(answer->status) || !answer->location)
                            return answered(std::move(answer));
                        const QUrl target = url.resolved(*answer->location);
                        if (redirectsLeft <= 0 || !LinkSafety::isFetchableURL(target))
                            return answered(std::move(answer));
                        self->follow(target, redirectsLeft - 1, std::move(answer), std::move(answered));
                    });
                });
    }
};

// ---- Logos

Logos::Logos(const QString &stateFilePath, Services services, QObject *parent)
    : QObject(parent), m_folder(QFileInfo(stateFilePath).absoluteDir().filePath(u"loga"_s)),
      m_services(std::move(services))
{
    if (!m_services.transport)
        m_services.transport = std::make_shared<NetworkWebsiteIconTransport>();
    if (!m_services.resolve)
        m_services.resolve = systemHostResolver();
    if (!m_services.vault)
        m_services.vault = std::make_shared<DataVault>();
    if (!m_services.diskName)
        m_services.diskName = [](const QString &, const QString &) { return std::optional<QString>(); };
    if (!m_services.defaults)
        m_services.defaults = &UserDefaults::standard();

    // Icons are user data: the folder is private, like the data folder.
    if (QDir().mkpath(m_folder))
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

Logos::Logos(const QString &stateFilePath, QObject *parent) : Logos(stateFilePath, Services(), parent)
{
}

Logos::~Logos() = default;

QString Logos::key(QStringView text)
{
    QString lowered = text.toString().toLower();
    const QUrl url(lowered, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        lowered = url.host(QUrl::FullyEncoded);
    if (lowered.startsWith(u"www."))
        lowered.remove(0, 4);
    QString kept;
    kept.reserve(lowered.size());
    for (const QChar c : std::as_const(lowered)) {
        if (c.isLetter() || c.isDigit() || c == u'.' || c == u'-')
            kept.append(c);
    }
    return kept;
}

std::optional<QImage> Logos::image(QStringView text)
{
    const QString k = key(text);
    if (k.isEmpty())
        return std::nullopt;
    if (const auto found = m_memory.constFind(k); found != m_memory.cend())
        return *found;
    if (!m_asked.contains(k)) {
        m_asked.insert(k);
        QMetaObject::invokeMethod(this, [this, k] { load(k); }, Qt::QueuedConnection);
    }
    return std::nullopt;
}

namespace {

using DiskName = std::function<std::optional<QString>(const QString &folder, const QString &plainName)>;

// The stored name of a plain file name, or none when the vault gives a
// name that would leave the folder.
std::optional<QString> storedNameIn(const QString &folder, const DiskName &diskName, const QString &plainName)
{
    const auto name = diskName(folder, plainName);
    if (!name)
        return plainName;
    if (!isPlainFileName(*name))
        return std::nullopt;
    return name;
}

Logos::OnDisk readIcon(const QString &folderPath, const DataVault &vault, const DiskName &diskName, const QString &k)
{
    const QDir folder(folderPath);
    if (const auto name = storedNameIn(folderPath, diskName, k + u".png"_s)) {
        QFile file(folder.filePath(*name));
        if (file.open(QIODevice::ReadOnly)) {
            const auto opened = vault.open(file.readAll());
            if (opened && decodedIcon(*opened))
                return {Logos::OnDiskKind::image, *opened};
        }
    }
    if (const auto name = storedNameIn(folderPath, diskName, k + u".none"_s);
        name && QFileInfo::exists(folder.filePath(*name)))
        return {Logos::OnDiskKind::missing, {}};
    // An icon stored in the clear by an earlier run is still good.
    QFile plain(folder.filePath(k + u".png"_s));
    if (plain.open(QIODevice::ReadOnly)) {
        QByteArray bytes = plain.readAll();
        if (decodedIcon(bytes))
            return {Logos::OnDiskKind::image, std::move(bytes)};
    }
    return {Logos::OnDiskKind::unknown, {}};
}

} // namespace

std::optional<QString> Logos::storedName(const QString &plainName) const
{
    return storedNameIn(m_folder, m_services.diskName, plainName);
}

Logos::OnDisk Logos::readFromDisk(const QString &k) const
{
    return readIcon(m_folder, *m_services.vault, m_services.diskName, k);
}

void Logos::load(const QString &k)
{
    // The Logos may be gone when the read finishes: the answer goes through
    // the application object and checks a guard on the main thread.
    QPointer<Logos> guard(this);
    const quint64 generation = m_generation;
    // The read takes its own copies: it must not touch the Logos.
    auto read = [folder = m_folder, vault = m_services.vault, diskName = m_services.diskName, k] {
        return readIcon(folder, *vault, diskName, k);
    };
    QThreadPool::globalInstance()->start([guard, generation, k, read = std::move(read)]() mutable {
        OnDisk onDisk = read();
        QMetaObject::invokeMethod(
            qApp,
            [guard, generation, k, onDisk = std::move(onDisk)] {
                if (guard && guard->m_generation == generation)
                    guard->loaded(k, onDisk);
            },
            Qt::QueuedConnection);
    });
}

void Logos::loaded(const QString &k, const OnDisk &onDisk)
{
    switch (onDisk.kind) {
    case OnDiskKind::image:
        if (const auto icon = decodedIcon(onDisk.bytes)) {
            m_memory.insert(k, *icon);
            raiseRevision();
        }
        return;
    case OnDiskKind::missing:
        return;
    case OnDiskKind::unknown:
        if (fetchingAllowed() && sendingAllowed() && LinkSafety::isPublicHost(k))
            fetch(k);
        return;
    }
}

bool Logos::fetchingAllowed() const
{
    return m_services.defaults->boolValue(kFetchKey).value_or(true);
}

bool Logos::sendingAllowed() const
{
    return !outsideSendingPaused(*m_services.defaults);
}

void Logos::fetch(const QString &k)
{
    if (!sendingAllowed()) {
        m_asked.remove(k);
        return;
    }
    auto run = std::make_shared<Fetch>();
    run->key = k;
    run->transport = m_services.transport;
    run->resolve = m_services.resolve;
    QPointer<Logos> guard(this);
    const quint64 generation = m_generation;
    run->done = [guard, generation, k](std::optional<QImage> icon) {
        if (guard && guard->m_generation == generation)
            guard->fetched(k, icon);
    };
    run->start();
}

void Logos::fetched(const QString &k, const std::optional<QImage> &icon)
{
    const QDir folder(m_folder);
    const auto write = [&folder, this](const QString &plainName, const QByteArray &bytes) {
        const auto name = storedName(plainName);
        if (!name)
            return;
        const QString path = folder.filePath(*name);
        const auto sealed = m_services.vault->seal(bytes, path);
        if (!sealed)
            return;
        const QString temp = u"."_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".tmp"_s;
        (void)writeFileAtomically(posixFileOps(), path, *sealed, temp);
    };

    QByteArray png;
    if (icon) {
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !icon->save(&buffer, "PNG"))
            png.clear();
    }
    if (png.isEmpty())
        return write(k + u".none"_s, kMarker);
    write(k + u".png"_s, png);
    m_memory.insert(k, *icon);
    raiseRevision();
}

void Logos::clear()
{
    ++m_generation;
    m_memory.clear();
    m_asked.clear();
    const QDir folder(m_folder);
    const auto entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link is removed itself, never what it points to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    raiseRevision();
}

void Logos::raiseRevision()
{
    ++m_revision;
    Q_EMIT revisionChanged(m_revision);
}

} // namespace vuvodozu
