#include "app/WebsiteIcons.h"

#include "accounts/DataVault.h"
#include "app/WebsiteIconSafety.h"
#include "platform/UserDefaults.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QByteArray pngOfWidth(int width)
{
    QImage image(width, width, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// ---- addresses

TEST(LinkSafety, PublicHostsAreDnsNamesOutsideLocalAndReservedNames)
{
    struct Row
    {
        const char *name;
        QString host;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"plain", u"example.com"_s, true},
        {"subdomain, capitals, dots at the ends", u".Www.Example.COM."_s, true},
        {"punycode top level", u"example.xn--p1ai"_s, true},
        {"no dot", u"intranet"_s, false},
        {"localhost", u"localhost"_s, false},
        {"local", u"printer.local"_s, false},
        {"home.arpa", u"nas.home.arpa"_s, false},
        {"internal", u"build.internal"_s, false},
        {"test", u"shop.test"_s, false},
        {"IPv4 written out", u"192.168.1.1"_s, false},
        {"public IPv4 written out", u"93.184.216.34"_s, false},
        {"IPv6", u"[::1]"_s, false},
        {"underscore", u"my_host.example.com"_s, false},
        {"label starting with hyphen", u"-bad.example.com"_s, false},
        {"empty label", u"a..example.com"_s, false},
        {"one-letter top level", u"example.c"_s, false},
        {"digits in top level", u"example.c0m"_s, false},
        {"label of 64", QString(64, u'a') + u".com"_s, false},
        {"longer than 253", QString(250, u'a') + u".com"_s, false},
        {"non-ASCII label", u"bücher.de"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinkSafety::isPublicHost(row.host), row.expected);
    }
}

TEST(LinkSafety, FetchableAddressesAreHttpsToPublicHostsOnTheUsualPort)
{
    struct Row
    {
        const char *name;
        QString url;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"https", u"https://example.com/favicon.ico"_s, true},
        {"scheme in capitals", u"HTTPS://example.com/"_s, true},
        {"port 443", u"https://example.com:443/"_s, true},
        {"http", u"http://example.com/"_s, false},
        {"other port", u"https://example.com:8443/"_s, false},
        {"user name", u"https://me@example.com/"_s, false},
        {"password", u"https://me:secret@example.com/"_s, false},
        {"private host name", u"https://router.lan/"_s, false},
        {"address literal", u"https://10.0.0.1/"_s, false},
        {"IPv6 literal", u"https://[fe80::1]/"_s, false},
        {"file", u"file:///etc/passwd"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinkSafety::isFetchableURL(QUrl(row.url)), row.expected);
    }
}

TEST(LinkSafety, ResolvedAddressesMustBePublic)
{
    struct Row
    {
        const char *name;
        QString address;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"public IPv4", u"93.184.216.34"_s, true},
        {"public IPv6", u"2606:2800:220:1:248:1893:25c8:1946"_s, true},
        {"unspecified IPv4", u"0.0.0.0"_s, false},
        {"this network", u"0.1.2.3"_s, false},
        {"loopback IPv4", u"127.0.0.1"_s, false},
        {"loopback range", u"127.8.9.10"_s, false},
        {"private 10", u"10.1.2.3"_s, false},
        {"private 172.16", u"172.16.0.1"_s, false},
        {"private 172.31", u"172.31.255.254"_s, false},
        {"just outside 172.16/12", u"172.32.0.1"_s, true},
        {"private 192.168", u"192.168.1.1"_s, false},
        {"shared address space", u"100.64.0.1"_s, false},
        {"link-local IPv4", u"169.254.169.254"_s, false},
        {"multicast IPv4", u"224.0.0.251"_s, false},
        {"broadcast", u"255.255.255.255"_s, false},
        {"unspecified IPv6", u"::"_s, false},
        {"loopback IPv6", u"::1"_s, false},
        {"link-local IPv6", u"fe80::1"_s, false},
        {"unique-local IPv6", u"fd12:3456::1"_s, false},
        {"unique-local fc00", u"fc00::1"_s, false},
        {"site-local IPv6", u"fec0::1"_s, false},
        {"multicast IPv6", u"ff02::1"_s, false},
        {"documentation IPv6", u"2001:db8::1"_s, false},
        {"mapped private IPv4", u"::ffff:192.168.0.1"_s, false},
        {"mapped loopback", u"::ffff:127.0.0.1"_s, false},
        {"mapped public IPv4", u"::ffff:93.184.216.34"_s, true},
        {"translated private IPv4", u"64:ff9b::10.0.0.1"_s, false},
        {"6to4 of a private IPv4", u"2002:c0a8:0101::1"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QHostAddress address(row.address);
        ASSERT_FALSE(address.isNull());
        EXPECT_EQ(LinkSafety::isPublicAddress(address), row.expected);
    }
}

// ---- keys and page links

TEST(LogosKey, ReducesAddressesAndDomainsToOneKey)
{
    struct Row
    {
        const char *name;
        QString text;
        QString key;
    };
    const std::vector<Row> rows = {
        {"full address in capitals", u"HTTPS://WWW.Example.COM/Path/Page?q=1"_s, u"example.com"_s},
        {"bare domain", u"example.com"_s, u"example.com"_s},
        {"www domain", u"www.example.com"_s, u"example.com"_s},
        {"text without a host", u"Not a host / at all"_s, u"notahostatall"_s},
        {"only punctuation", u"/ ? #"_s, QString()},
        {"hyphens and digits kept", u"https://my-shop24.example.org"_s, u"my-shop24.example.org"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Logos::key(row.text), row.key);
    }
}

TEST(WebsiteIconLinks, LargestDeclaredSizeFirstThenDocumentOrder)
{
    const QByteArray page = R"(<html><head>
        <link rel="stylesheet" href="/site.css">
        <link rel="icon" href="/any.svg" sizes="any">
        <LINK REL='shortcut icon' HREF='/small.png' SIZES='32x32'>
        <link href="https://cdn.example.net/big.png" rel="apple-touch-icon" sizes="180x180">
        <link rel="icon" sizes="16x16">
        <link rel="icon" href="plain.ico">
        </head></html>)";
    const QList<QUrl> links = websiteIconLinks(page, QUrl(u"https://example.com/home/"_s));
    EXPECT_EQ(links, (QList<QUrl>{QUrl(u"https://cdn.example.net/big.png"_s), QUrl(u"https://example.com/small.png"_s),
                                  QUrl(u"https://example.com/any.svg"_s),
                                  QUrl(u"https://example.com/home/plain.ico"_s)}));
}

TEST(WebsiteIconLinks, OnlyTheBeginningOfThePageIsSearched)
{
    QByteArray page(websiteIconLimits::kPageBytes - 10, ' ');
    page += R"(<link rel="icon" href="/late.png">)";
    EXPECT_TRUE(websiteIconLinks(page, QUrl(u"https://example.com/"_s)).isEmpty());
}

// ---- Logos with a fake web

class FakeTransport final : public WebsiteIconTransport
{
public:
    QHash<QString, WebsiteIconAnswer> answers; // by address; others fail
    QStringList requested;

    void get(const QUrl &url, Done done) override
    {
        requested.append(url.toString());
        std::optional<WebsiteIconAnswer> answer;
        if (answers.contains(url.toString())) {
            answer = answers.value(url.toString());
            answer->url = url;
        }
        QTimer::singleShot(0, [done = std::move(done), answer] { done(answer); });
    }

    void page(const QString &url, int status, QByteArray body = {}, std::optional<QString> location = {})
    {
        WebsiteIconAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        if (location)
            answer.location = QUrl(*location);
        answers.insert(url, answer);
    }
};

class LogosTest : public ::testing::Test
{
protected:
    LogosTest()
    {
        defaults = UserDefaults::inMemory();
        transport = std::make_shared<FakeTransport>();
        stateFile = dir.filePath(u"account/state.json"_s);
    }

    std::unique_ptr<Logos> makeLogos()
    {
        Logos::Services services;
        services.transport = transport;
        services.resolve = [this](const QString &host, std::function<void(QList<QHostAddress>)> done) {
            resolved.append(host);
            QList<QHostAddress> addresses = {QHostAddress(u"93.184.216.34"_s)};
            if (privateHosts.contains(host))
                addresses.append(QHostAddress(privateHosts.value(host)));
            QTimer::singleShot(0, [done = std::move(done), addresses] { done(addresses); });
        };
        services.defaults = defaults.get();
        return std::make_unique<Logos>(stateFile, services);
    }

    // Asks, then lets the loading run until the web goes quiet.
    void askAndSettle(Logos &logos, const QString &text)
    {
        (void)logos.image(text);
        settle();
    }
    static void settle()
    {
        for (int round = 0; round < 50; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThreadPool::globalInstance()->waitForDone();
        }
    }

    QString folderFile(const QString &name) const { return QDir(dir.filePath(u"account/loga"_s)).filePath(name); }

    QTemporaryDir dir;
    QString stateFile;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FakeTransport> transport;
    QStringList resolved;
    QHash<QString, QString> privateHosts; // host -> an extra private address it resolves to
};

TEST_F(LogosTest, MakesItsFolderBesideTheStateFile)
{
    const auto logos = makeLogos();
    EXPECT_EQ(logos->folder(), dir.filePath(u"account/loga"_s));
    EXPECT_TRUE(QFileInfo(logos->folder()).isDir());
}

TEST_F(LogosTest, FetchesTheLargestDeclaredIconAndKeepsIt)
{
    transport->page(u"https://example.com/"_s, 200,
                    R"(<link rel="icon" href="/small.png" sizes="32x32"><link rel="icon" href="/big.png" sizes="180x180">)");
    transport->page(u"https://example.com/big.png"_s, 200, pngOfWidth(8)); // too narrow: next one
    transport->page(u"https://example.com/small.png"_s, 200, pngOfWidth(32));
    transport->page(u"https://example.com/favicon.ico"_s, 200, pngOfWidth(64));
    const auto logos = makeLogos();

    EXPECT_EQ(logos->image(u"https://www.example.com/about"), std::nullopt);
    settle();

    EXPECT_EQ(transport->requested, (QStringList{u"https://example.com/"_s, u"https://example.com/big.png"_s,
                                                 u"https://example.com/small.png"_s}));
    EXPECT_EQ(logos->revision(), 1);
    const auto icon = logos->image(u"example.com");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 32);
    EXPECT_TRUE(QFileInfo::exists(folderFile(u"example.com.png"_s)));
    const auto mode = QFileInfo(folderFile(u"example.com.png"_s)).permissions();
    EXPECT_FALSE(mode & (QFile::ReadGroup | QFile::ReadOther));
}

TEST_F(LogosTest, AnEmptyKeyStartsNothingAndASecondAskStartsNoSecondLoad)
{
    const auto logos = makeLogos();
    EXPECT_EQ(logos->image(u"/ ?"), std::nullopt);
    settle();
    EXPECT_TRUE(transport->requested.isEmpty());

    (void)logos->image(u"example.com");
    (void)logos->image(u"https://example.com/x");
    settle();
    EXPECT_EQ(transport->requested.count(u"https://example.com/"_s), 1);
}

TEST_F(LogosTest, NeverFetchesWhileTheUserSaysNoButStillReadsStoredIcons)
{
    struct Row
    {
        const char *name;
        QString key;
        QVariant value;
    };
    const std::vector<Row> rows = {
        {"icons off", u"privacy.fetchWebsiteIcons"_s, false},
        {"sending paused", u"privacy.pauseOutsideSending"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        defaults = UserDefaults::inMemory();
        defaults->setValue(row.key, row.value);
        transport->requested.clear();
        QDir().mkpath(dir.filePath(u"account/loga"_s));
        QFile stored(folderFile(u"stored.example.png"_s));
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
        stored.write(pngOfWidth(20));
        stored.close();

        const auto logos = makeLogos();
        askAndSettle(*logos, u"fresh.example.com"_s);
        askAndSettle(*logos, u"stored.example"_s);
        EXPECT_TRUE(transport->requested.isEmpty());
        EXPECT_TRUE(logos->image(u"stored.example"));
    }
}

TEST_F(LogosTest, NeverFetchesHostsThatAreNotPublic)
{
    const auto logos = makeLogos();
    for (const QString &text : {u"printer.local"_s, u"192.168.1.10"_s, u"localhost"_s, u"nas.home.arpa"_s})
        askAndSettle(*logos, text);
    EXPECT_TRUE(transport->requested.isEmpty());
}

TEST_F(LogosTest, AHostResolvingToAPrivateAddressIsNeverContacted)
{
    privateHosts.insert(u"rebind.example.com"_s, u"10.0.0.5"_s);
    const auto logos = makeLogos();
    askAndSettle(*logos, u"rebind.example.com"_s);
    EXPECT_TRUE(resolved.contains(u"rebind.example.com"_s));
    EXPECT_TRUE(transport->requested.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folderFile(u"rebind.example.com.none"_s)));
}

TEST_F(LogosTest, RedirectsAreFollowedOnlyToFetchablePublicAddresses)
{
    struct Row
    {
        const char *name;
        QString target;
        bool followed;
    };
    const std::vector<Row> rows = {
        {"public https", u"https://cdn.example.net/icon.png"_s, true},
        {"relative", u"/icons/icon.png"_s, true},
        {"plain http", u"http://cdn.example.net/icon.png"_s, false},
        {"other port", u"https://cdn.example.net:8443/icon.png"_s, false},
        {"private host name", u"https://router.lan/icon.png"_s, false},
        {"address literal", u"https://169.254.169.254/latest"_s, false},
        {"name resolving to loopback", u"https://evil.example.org/icon.png"_s, false},
    };
    privateHosts.insert(u"evil.example.org"_s, u"127.0.0.1"_s);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        transport->answers.clear();
        transport->requested.clear();
        QDir(dir.filePath(u"account/loga"_s)).removeRecursively();
        transport->page(u"https://example.com/"_s, 302, {}, row.target);
        const QUrl resolvedTarget = QUrl(u"https://example.com/"_s).resolved(QUrl(row.target));
        transport->page(resolvedTarget.toString(), 200,
                        R"(<link rel="icon" href="https://example.com/from-page.png">)");
        transport->page(u"https://example.com/from-page.png"_s, 200, pngOfWidth(24));

        const auto logos = makeLogos();
        askAndSettle(*logos, u"example.com"_s);
        EXPECT_EQ(transport->requested.contains(resolvedTarget.toString()), row.followed);
        EXPECT_EQ(logos->image(u"example.com").has_value(), row.followed);
    }
}

TEST_F(LogosTest, AFetchThatFoundNothingLeavesAMarkerUntilCleared)
{
    transport->page(u"https://example.com/"_s, 404);
    {
        const auto logos = makeLogos();
        askAndSettle(*logos, u"example.com"_s);
        EXPECT_EQ(transport->requested.size(), 4); // the page and the three usual places
        EXPECT_EQ(logos->revision(), 0);
    }
    EXPECT_TRUE(QFileInfo::exists(folderFile(u"example.com.none"_s)));

    // A later run does not ask the site again.
    transport->requested.clear();
    const auto logos = makeLogos();
    askAndSettle(*logos, u"example.com"_s);
    EXPECT_TRUE(transport->requested.isEmpty());

    logos->clear();
    EXPECT_EQ(logos->revision(), 1);
    EXPECT_TRUE(QDir(logos->folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    askAndSettle(*logos, u"example.com"_s);
    EXPECT_EQ(transport->requested.first(), u"https://example.com/"_s);
}

TEST_F(LogosTest, OnlyTheFirstEightCandidatesAreTried)
{
    QByteArray page;
    for (int n = 0; n < 10; ++n)
        page += "<link rel=\"icon\" href=\"/i" + QByteArray::number(n) + ".png\">";
    transport->page(u"https://example.com/"_s, 200, page);
    const auto logos = makeLogos();
    askAndSettle(*logos, u"example.com"_s);
    EXPECT_EQ(transport->requested.size(), 1 + 8);
    EXPECT_EQ(transport->requested.last(), u"https://example.com/i7.png"_s);
}

// ---- the network transport, over a fake network

class FakeReply final : public QNetworkReply
{
public:
    FakeReply(const QNetworkRequest &request, int status, QByteArray body, std::optional<qint64> length, bool finishes)
        : m_body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        if (length)
            setHeader(QNetworkRequest::ContentLengthHeader, *length);
        QTimer::singleShot(0, this, [this, finishes] {
            Q_EMIT metaDataChanged();
            if (!m_body.isEmpty())
                Q_EMIT readyRead();
            if (finishes) {
                setFinished(true);
                Q_EMIT finished();
            }
        });
    }

    void abort() override { aborted = true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }
    bool aborted = false;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_body.size()) - m_read);
        std::memcpy(data, m_body.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

class FakeNetwork final : public QNetworkAccessManager
{
public:
    int status = 200;
    QByteArray body;
    std::optional<qint64> length;
    bool finishes = true;
    QNetworkRequest lastRequest;

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        lastRequest = request;
        return new FakeReply(request, status, body, length, finishes);
    }
};

std::optional<std::optional<WebsiteIconAnswer>> getOnce(NetworkWebsiteIconTransport &transport)
{
    std::optional<std::optional<WebsiteIconAnswer>> result;
    transport.get(QUrl(u"https://example.com/favicon.ico"_s), [&result](std::optional<WebsiteIconAnswer> answer) {
        result = std::move(answer);
    });
    (void)QTest::qWaitFor([&result] { return result.has_value(); });
    return result;
}

TEST(NetworkWebsiteIconTransport, BoundsTheBody)
{
    constexpr qint64 limit = websiteIconLimits::kMaxBodyBytes;
    struct Row
    {
        const char *name;
        qsizetype bodySize;
        std::optional<qint64> announced;
        bool answered;
    };
    const std::vector<Row> rows = {
        {"at the limit", limit, limit, true},
        {"at the limit, no length", limit, std::nullopt, true},
        {"announced past the limit", 10, limit + 1, false},
        {"grows past the limit without a length", limit + 1, std::nullopt, false},
        {"small", 100, 100, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeNetwork network;
        network.body = QByteArray(row.bodySize, 'x');
        network.length = row.announced;
        NetworkWebsiteIconTransport transport(&network);
        const auto result = getOnce(transport);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->has_value(), row.answered);
        if (row.answered) {
            EXPECT_EQ((*result)->status, 200);
            EXPECT_EQ((*result)->body.size(), row.bodySize);
        }
    }
}

TEST(NetworkWebsiteIconTransport, AsksWithoutCookiesCacheOrRedirectsAndWithTheTimeouts)
{
    FakeNetwork network;
    network.status = 301;
    NetworkWebsiteIconTransport transport(&network);
    const auto result = getOnce(transport);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->status, 301);

    const QNetworkRequest &request = network.lastRequest;
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::ManualRedirectPolicy));
    EXPECT_EQ(request.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(), int(QNetworkRequest::Manual));
    EXPECT_EQ(request.attribute(QNetworkRequest::CookieSaveControlAttribute).toInt(), int(QNetworkRequest::Manual));
    EXPECT_EQ(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
              int(QNetworkRequest::AlwaysNetwork));
    EXPECT_FALSE(request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool());
    EXPECT_EQ(request.transferTimeout(), 10000);
    EXPECT_EQ(request.header(QNetworkRequest::UserAgentHeader).toString(),
              u"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15"_s);
}

TEST(NetworkWebsiteIconTransport, GivesUpWhenTheResourceTakesTooLong)
{
    FakeNetwork network;
    network.finishes = false;
    NetworkWebsiteIconTransport transport(&network);
    transport.setResourceTimeout(std::chrono::milliseconds(1));
    const auto result = getOnce(transport);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
}

} // namespace
} // namespace vuvodozu
