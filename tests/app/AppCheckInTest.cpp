#include "app/AppCheckIn.h"

#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSysInfo>
#include <QUuid>

#include <chrono>
#include <string>
#include <vector>

namespace vuvodozu {
namespace {

using namespace std::chrono_literals;

const QString endpoint = u"https://checkin.example.org/v1/ping"_qs;

QVariantMap infoWith(const QVariant &address) {
  QVariantMap info{{u"CFBundleShortVersionString"_qs, u"1.4"_qs},
                   {u"CFBundleVersion"_qs, u"140"_qs}};
  if (address.isValid())
    info.insert(u"VuvodozuCheckInURL"_qs, address);
  return info;
}

// A check-in over its own defaults, with a clock, a network, a scheduler and
// a question the test drives by hand.
class AppCheckInTest : public ::testing::Test {
protected:
  void SetUp() override { make(infoWith(endpoint)); }

  void make(const QVariantMap &info) {
    checkIn = std::make_unique<AppCheckIn>(info, *defaults);
    checkIn->now = [this] { return clock; };
    checkIn->architecture = u"x86_64"_qs;
    checkIn->systemVersion = u"6.1.0"_qs;
    checkIn->transport = [this](const CheckInRequest &request,
                                std::function<void(std::optional<int>)> done) {
      requests.push_back(request);
      if (answer)
        done(*answer);
      else
        pending.push_back(std::move(done));
    };
    checkIn->schedule = [this](std::chrono::milliseconds delay,
                               std::function<void()> pass) {
      scheduled.push_back({delay, std::move(pass)});
    };
    checkIn->askConsent = [this](std::function<void(bool)> reply) {
      ++questions;
      if (answerToQuestion)
        reply(*answerToQuestion);
    };
  }

  void allow() { defaults->setValue(u"checkin.consent"_qs, u"allowed"_qs); }
  void lastSentAgo(std::chrono::seconds ago, const QString &build) {
    defaults->setValue(u"checkin.lastSent"_qs, clock.addSecs(-ago.count()));
    defaults->setValue(u"checkin.lastBuild"_qs, build);
  }
  // Runs the pass scheduled first and drops it.
  void firePass() {
    ASSERT_FALSE(scheduled.empty());
    auto pass = std::move(scheduled.front().second);
    scheduled.erase(scheduled.begin());
    pass();
  }
  QJsonObject sentPayload(size_t index = 0) const {
    return QJsonDocument::fromJson(requests.at(index).body).object();
  }

  QDateTime clock = test::utc(2025, 3, 10, 9, 0);
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<AppCheckIn> checkIn;
  std::optional<std::optional<int>> answer = std::optional<int>(200);
  std::vector<CheckInRequest> requests;
  std::vector<std::function<void(std::optional<int>)>> pending;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>>
      scheduled;
  std::optional<bool> answerToQuestion;
  int questions = 0;
};

TEST_F(AppCheckInTest, OnlyAPlainHttpsAddressConfiguresTheCheckIn) {
  struct Row {
    std::string name;
    QVariant address;
    bool configured;
  };
  const std::vector<Row> rows = {
      {"https address", endpoint, true},
      {"https with a port and path", u"https://checkin.example.org:8443/v1"_qs,
       true},
      {"no address", QVariant(), false},
      {"not text", QVariant(42), false},
      {"plain http", u"http://checkin.example.org/v1"_qs, false},
      {"other scheme", u"ftp://checkin.example.org/v1"_qs, false},
      {"no host", u"https:///v1"_qs, false},
      {"user name", u"https://me@checkin.example.org/v1"_qs, false},
      {"user name and password", u"https://me:pw@checkin.example.org/v1"_qs,
       false},
      {"query", u"https://checkin.example.org/v1?token=1"_qs, false},
      {"empty query", u"https://checkin.example.org/v1?"_qs, false},
      {"not an address", u"https://exa mple.org"_qs, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    make(infoWith(row.address));
    EXPECT_EQ(checkIn->isConfigured(), row.configured);
    allow();
    make(infoWith(row.address));
    checkIn->start();
    checkIn->sendIfDue(clock);
    EXPECT_EQ(scheduled.size(), row.configured ? 1u : 0u);
    EXPECT_EQ(requests.size(), row.configured ? 1u : 0u);
    scheduled.clear();
    requests.clear();
    defaults = UserDefaults::inMemory();
  }
}

TEST_F(AppCheckInTest, ACheckInIsDueByConsentPauseBuildAndTwentyHours) {
  struct Row {
    std::string name;
    QString consent;
    bool paused;
    std::optional<std::chrono::seconds> lastSentAgo;
    QString lastBuild;
    bool sent;
  };
  const std::vector<Row> rows = {
      {"never sent", u"allowed"_qs, false, std::nullopt, {}, true},
      {"19 hours ago, same build", u"allowed"_qs, false, 19h, u"140"_qs, false},
      {"just under 20 hours", u"allowed"_qs, false, 20h - 1s, u"140"_qs, false},
      {"20 hours ago, same build", u"allowed"_qs, false, 20h, u"140"_qs, true},
      {"a minute ago, build changed", u"allowed"_qs, false, 1min, u"139"_qs,
       true},
      {"clock moved back, same build", u"allowed"_qs, false, -1h, u"140"_qs,
       false},
      {"paused", u"allowed"_qs, true, std::nullopt, {}, false},
      {"paused with the build changed", u"allowed"_qs, true, 1min, u"139"_qs,
       false},
      {"never asked", u"unasked"_qs, false, std::nullopt, {}, false},
      {"declined", u"declined"_qs, false, std::nullopt, {}, false},
      {"unrecognised consent", u"yes"_qs, false, std::nullopt, {}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    defaults = UserDefaults::inMemory();
    defaults->setValue(u"checkin.consent"_qs, row.consent);
    defaults->setValue(u"privacy.pauseOutsideSending"_qs, row.paused);
    if (row.lastSentAgo)
      lastSentAgo(*row.lastSentAgo, row.lastBuild);
    make(infoWith(endpoint));
    requests.clear();
    checkIn->sendIfDue(clock);
    EXPECT_EQ(requests.size(), row.sent ? 1u : 0u);
  }
}

TEST_F(AppCheckInTest, AnUnreadableRecordCountsAsNeverSent) {
  allow();
  defaults->setValue(u"checkin.lastSent"_qs, u"yesterday"_qs);
  defaults->setValue(u"checkin.lastBuild"_qs, u"140"_qs);
  make(infoWith(endpoint));
  checkIn->sendIfDue(clock);
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(AppCheckInTest, OnlyASuccessfulAnswerRecordsThePassAndTheBuild) {
  struct Row {
    std::string name;
    std::optional<int> status;
    bool recorded;
  };
  const std::vector<Row> rows = {
      {"200", 200, true},
      {"204", 204, true},
      {"299", 299, true},
      {"302", 302, false},
      {"404", 404, false},
      {"500", 500, false},
      {"no answer", std::nullopt, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    defaults = UserDefaults::inMemory();
    allow();
    lastSentAgo(30h, u"130"_qs);
    make(infoWith(endpoint));
    answer = row.status;
    checkIn->sendIfDue(clock);
    EXPECT_FALSE(checkIn->isSending());
    const QDateTime stored =
        defaults->value(u"checkin.lastSent"_qs).toDateTime();
    EXPECT_EQ(stored, row.recorded ? clock : clock.addSecs(-30 * 3600));
    EXPECT_EQ(defaults->stringValue(u"checkin.lastBuild"_qs),
              row.recorded ? u"140"_qs : u"130"_qs);
  }
}

TEST_F(AppCheckInTest,
       ThePayloadCarriesTheVersionSystemProcessorAndCleanedName) {
  allow();
  make(infoWith(endpoint));
  checkIn->setName(u"  Ada\tLovelace \n"_qs);
  checkIn->sendIfDue(clock);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().url, QUrl(endpoint));
  const QJsonObject payload = sentPayload();
  EXPECT_EQ(payload, (QJsonObject{{u"install"_qs, checkIn->installID()},
                                  {u"version"_qs, u"1.4"_qs},
                                  {u"build"_qs, u"140"_qs},
                                  {u"os"_qs, u"6.1.0"_qs},
                                  {u"arch"_qs, u"x86_64"_qs},
                                  {u"name"_qs, u"AdaLovelace"_qs}}));
  EXPECT_EQ(CheckInPayload::fromJson(payload)->name, u"AdaLovelace"_qs);
}

TEST_F(AppCheckInTest, ANameOfOnlySpacesSendsNoNameKeyAndStoresEmptyText) {
  allow();
  make(infoWith(endpoint));
  QSignalSpy nameChanged(checkIn.get(), &AppCheckIn::nameChanged);
  checkIn->setName(u"   "_qs);
  checkIn->setName(u"   "_qs);
  EXPECT_EQ(nameChanged.count(), 1);
  EXPECT_EQ(checkIn->name(), u"   "_qs);
  EXPECT_EQ(defaults->stringValue(u"checkin.name"_qs), u""_qs);
  checkIn->sendIfDue(clock);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(sentPayload().contains(u"name"));
}

TEST_F(AppCheckInTest, TheRequestIsAnUncachedCookielessJsonPost) {
  const QNetworkRequest request = networkRequest({QUrl(endpoint), "{}"});
  EXPECT_EQ(request.url(), QUrl(endpoint));
  EXPECT_EQ(request.header(QNetworkRequest::ContentTypeHeader).toString(),
            u"application/json"_qs);
  EXPECT_EQ(
      request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
      int(QNetworkRequest::AlwaysNetwork));
  EXPECT_EQ(
      request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool(),
      false);
  EXPECT_EQ(
      request.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(),
      int(QNetworkRequest::Manual));
  EXPECT_EQ(
      request.attribute(QNetworkRequest::CookieSaveControlAttribute).toInt(),
      int(QNetworkRequest::Manual));
  EXPECT_EQ(request.transferTimeout(), 15000);
}

TEST_F(AppCheckInTest, OneRequestAtATime) {
  allow();
  make(infoWith(endpoint));
  answer.reset();
  checkIn->sendIfDue(clock);
  checkIn->sendIfDue(clock);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(checkIn->isSending());

  // A failed request frees the way for the next pass.
  pending.front()(std::nullopt);
  EXPECT_FALSE(checkIn->isSending());
  checkIn->sendIfDue(clock);
  EXPECT_EQ(requests.size(), 2u);
}

TEST_F(AppCheckInTest, AnAnswerAfterTheCheckInIsGoneIsIgnored) {
  allow();
  make(infoWith(endpoint));
  answer.reset();
  checkIn->sendIfDue(clock);
  checkIn.reset();
  pending.front()(200);
  EXPECT_FALSE(defaults->contains(u"checkin.lastSent"_qs));
}

TEST_F(AppCheckInTest, TheFirstPassAsksOnceAndSharingSendsAtOnce) {
  answerToQuestion = true;
  QSignalSpy consentChanged(checkIn.get(), &AppCheckIn::consentChanged);
  checkIn->start();
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled.front().first, 20s);
  firePass();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(checkIn->consent(), CheckInConsent::allowed);
  EXPECT_EQ(defaults->stringValue(u"checkin.consent"_qs), u"allowed"_qs);
  EXPECT_EQ(consentChanged.count(), 1);
  EXPECT_EQ(requests.size(), 1u);

  // Later passes every four hours only try to send.
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled.front().first, 14400s);
  clock = clock.addSecs(20 * 3600);
  firePass();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(scheduled.size(), 1u);
}

TEST_F(AppCheckInTest, DecliningIsStoredAndNeverAskedAgain) {
  answerToQuestion = false;
  checkIn->start();
  firePass();
  EXPECT_EQ(checkIn->consent(), CheckInConsent::declined);
  EXPECT_EQ(defaults->stringValue(u"checkin.consent"_qs), u"declined"_qs);

  make(infoWith(endpoint));
  EXPECT_EQ(checkIn->consent(), CheckInConsent::declined);
  checkIn->start();
  firePass();
  firePass();
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(requests.empty());
}

TEST_F(AppCheckInTest, NoWindowToAskInLeavesTheQuestionForTheNextLaunch) {
  checkIn->start();
  firePass();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(checkIn->consent(), CheckInConsent::unasked);
  EXPECT_FALSE(defaults->contains(u"checkin.consent"_qs));
  firePass();
  EXPECT_EQ(questions, 1);
}

TEST_F(AppCheckInTest, TheFirstPassAfterAPauseEndsSends) {
  allow();
  defaults->setValue(u"privacy.pauseOutsideSending"_qs, true);
  make(infoWith(endpoint));
  checkIn->start();
  firePass();
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(defaults->contains(u"checkin.lastSent"_qs));

  defaults->setValue(u"privacy.pauseOutsideSending"_qs, false);
  firePass();
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(defaults->value(u"checkin.lastSent"_qs).toDateTime(), clock);
}

TEST_F(AppCheckInTest, AllowingInSettingsSendsOnlyWhenDue) {
  lastSentAgo(1h, u"140"_qs);
  make(infoWith(endpoint));
  checkIn->setConsent(true);
  EXPECT_TRUE(requests.empty());

  lastSentAgo(1min, u"139"_qs);
  checkIn->setConsent(true);
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(AppCheckInTest,
       TheInstallIdentifierIsKeptWhenItIsAUuidAndMadeAnewOtherwise) {
  struct Row {
    std::string name;
    QVariant stored;
    bool kept;
  };
  const std::vector<Row> rows = {
      {"missing", QVariant(), false},
      {"not a uuid", u"install-1"_qs, false},
      {"in braces", u"{0f8fad5b-d9cb-469f-a165-70867728950e}"_qs, false},
      {"lower case", u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs, true},
      {"upper case", u"0F8FAD5B-D9CB-469F-A165-70867728950E"_qs, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    defaults = UserDefaults::inMemory();
    if (row.stored.isValid())
      defaults->setValue(u"checkin.installID"_qs, row.stored);
    make(infoWith(endpoint));
    const QString id = checkIn->installID();
    if (row.kept) {
      EXPECT_EQ(id, row.stored.toString());
      continue;
    }
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(defaults->stringValue(u"checkin.installID"_qs), id);
    EXPECT_EQ(checkIn->installID(), id);
  }
}

TEST(AppCheckInNameTest, NamesLoseControlCharactersAndStopAtSixtyCharacters) {
  struct Row {
    std::string name;
    QString typed;
    std::optional<QString> cleaned;
  };
  const QString seventy(70, u'x');
  const QString thumbs = u"👍🏽"_qs;
  const std::vector<Row> rows = {
      {"plain", u"Ada"_qs, u"Ada"_qs},
      {"only spaces", u"   "_qs, std::nullopt},
      {"only line breaks and tabs", u"\n\t\r"_qs, std::nullopt},
      {"tab inside", u"Ada\tLovelace"_qs, u"AdaLovelace"_qs},
      {"format character inside", u"Ada\u200BLove"_qs, u"AdaLove"_qs},
      {"trimmed after removing", u"\u0007 Ada \u0007"_qs, u"Ada"_qs},
      {"seventy characters", seventy, QString(60, u'x')},
      {"sixty exactly", QString(60, u'y'), QString(60, u'y')},
      {"counted as a reader sees them", QString(59, u'a') + thumbs + u"b"_qs,
       QString(59, u'a') + thumbs},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AppCheckIn::cleanedName(row.typed), row.cleaned);
  }
}

TEST(AppCheckInPayloadTest, ReadsBackItsJsonAndRequiresEveryKeyButTheName) {
  const CheckInPayload payload{u"id"_qs,    u"1.4"_qs,   u"140"_qs,
                               u"6.1.0"_qs, u"arm64"_qs, std::nullopt};
  EXPECT_EQ(CheckInPayload::fromJson(payload.toJson()), payload);
  for (const char *key : {"install", "version", "build", "os", "arch"}) {
    SCOPED_TRACE(key);
    QJsonObject object = payload.toJson();
    object.remove(QLatin1String(key));
    EXPECT_EQ(CheckInPayload::fromJson(object), std::nullopt);
    object.insert(QLatin1String(key), 3);
    EXPECT_EQ(CheckInPayload::fromJson(object), std::nullopt);
  }
}

TEST(AppCheckInSystemTest,
     ProcessorAndSystemVersionAreSentInTheirUsualSpelling) {
  struct ArchRow {
    QString qt;
    QString sent;
  };
  for (const ArchRow &row : std::vector<ArchRow>{{u"arm64"_qs, u"arm64"_qs},
                                                 {u"x86_64"_qs, u"x86_64"_qs},
                                                 {u"i386"_qs, u"i386"_qs},
                                                 {u"riscv64"_qs, u"riscv64"_qs},
                                                 {u""_qs, u"unknown"_qs}}) {
    SCOPED_TRACE(row.qt.toStdString());
    EXPECT_EQ(checkInArchitecture(row.qt), row.sent);
  }
  struct VersionRow {
    QString kernel;
    QString sent;
  };
  for (const VersionRow &row :
       std::vector<VersionRow>{{u"6.1.0-18-amd64"_qs, u"6.1.0"_qs},
                               {u"6.8.12"_qs, u"6.8.12"_qs},
                               {u"5.15"_qs, u"5.15.0"_qs},
                               {u"6.10.3-arch1-1"_qs, u"6.10.3"_qs},
                               {u"unknown"_qs, u"0.0.0"_qs}}) {
    SCOPED_TRACE(row.kernel.toStdString());
    EXPECT_EQ(checkInSystemVersion(row.kernel), row.sent);
  }
  // The real processor of this machine, not a fixed name.
  const auto defaults = UserDefaults::inMemory();
  const AppCheckIn checkIn(infoWith(endpoint), *defaults);
  EXPECT_EQ(checkIn.architecture,
            checkInArchitecture(QSysInfo::currentCpuArchitecture()));
}

} // namespace
} // namespace vuvodozu
