#include "accounts/SharedFolderLogins.h"

#include "platform/Sha256.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vuvodozu {

void PrintTo(const W9VaultRecord &record, std::ostream *os)
{
    *os << "W9VaultRecord(" << record.recordName.toStdString() << ", " << record.credentialId.toStdString()
        << (record.deleted ? ", deleted" : "") << ")";
}

namespace {

const QString kFolder = QStringLiteral("m1");
const QString kMe = QStringLiteral("_me");

W9SrcCredential shared(const QString &id, const QDateTime &updatedAt = test::utc(2026, 3, 1, 12))
{
    W9SrcCredential login;
    login.id = id;
    login.marfold = kFolder;
    login.app = QStringLiteral("a1");
    login.label = QStringLiteral("Bank");
    login.username = QStringLiteral("jana");
    login.password = QStringLiteral("hunter2");
    login.note = QStringLiteral("note");
    login.url = QStringLiteral("https://bank.example");
    login.shareWithMembers = true;
    login.updatedAt = updatedAt;
    return login;
}

W9VaultShadow shadowOf(const W9SrcCredential &login, bool deleted = false)
{
    return {login.id, login.app, login.updatedAt, deleted, std::nullopt};
}

QMap<QString, W9VaultShadow> shadows(std::initializer_list<W9VaultShadow> list)
{
    QMap<QString, W9VaultShadow> map;
    for (const auto &shadow : list)
        map.insert(W9VaultRecord::recordNameFor(shadow.credentialId), shadow);
    return map;
}

// What a plan holds, in a form that compares and prints well: "+id" for a
// live record, "-id" for a deletion marker.
QStringList summary(const QList<W9VaultRecord> &records)
{
    QStringList lines;
    for (const auto &record : records)
        lines.append((record.deleted ? QStringLiteral("-") : QStringLiteral("+")) + record.credentialId);
    return lines;
}

TEST(W9VaultRecordTest, RecordNamesDependOnTheLoginIdAlone)
{
    const QString name = W9VaultRecord::recordNameFor(QStringLiteral("cred-1a2b3c4d"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^v-[0-9a-f]{32}$")).match(name).hasMatch()) << name.toStdString();
    const QByteArray digest = sha256(QByteArrayLiteral("credential\0cred-1a2b3c4d"));
    EXPECT_EQ(name, QStringLiteral("v-") + QString::fromLatin1(digest.left(16).toHex()));

    auto moved = shared(QStringLiteral("cred-1a2b3c4d"));
    moved.marfold = QStringLiteral("other");
    moved.app = QStringLiteral("a9");
    moved.password = QStringLiteral("new");
    EXPECT_EQ(W9VaultRecord::make(moved, kMe).recordName, name);
    EXPECT_NE(W9VaultRecord::recordNameFor(QStringLiteral("cred-1a2b3c4e")), name);
}

TEST(W9VaultRecordTest, RecordsRoundTripThroughTheZoneWithSealedSecrets)
{
    MemoryVaultCloudZone zone;
    const auto live = W9VaultRecord::make(shared(QStringLiteral("cred-1")), kMe);
    auto fields = zone.record(live.recordName);
    live.writeTo(*fields);
    ASSERT_TRUE(zone.save(*fields));

    const auto fetched = zone.fetchAll();
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(W9VaultRecord::read(*fetched.first()), live);
    const auto sealed = zone.sealedValue(live.recordName, QStringLiteral("password"));
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(sealed->contains("hunter2"));
}

TEST(W9VaultRecordTest, ReadingToleratesMissingFieldsButNotMissingIds)
{
    struct Row
    {
        const char *name;
        std::function<void(W9VaultFields &)> change;
        std::function<void(const std::optional<W9VaultRecord> &)> check;
    };
    const std::vector<Row> rows{
        {"no credential id", [](W9VaultFields &f) { f.setText(QStringLiteral("credentialId"), std::nullopt); },
         [](const auto &read) { EXPECT_EQ(read, std::nullopt); }},
        {"empty credential id", [](W9VaultFields &f) { f.setText(QStringLiteral("credentialId"), QString()); },
         [](const auto &read) { EXPECT_EQ(read, std::nullopt); }},
        {"no folder id", [](W9VaultFields &f) { f.setText(QStringLiteral("marfoldId"), std::nullopt); },
         [](const auto &read) { EXPECT_EQ(read, std::nullopt); }},
        {"no time reads as the distant past",
         [](W9VaultFields &f) { f.setText(QStringLiteral("updatedAt"), std::nullopt); },
         [](const auto &read) {
             ASSERT_TRUE(read);
             EXPECT_EQ(read->updatedAt, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
         }},
        {"no app reads as empty", [](W9VaultFields &f) { f.setText(QStringLiteral("app"), std::nullopt); },
         [](const auto &read) {
             ASSERT_TRUE(read);
             EXPECT_EQ(read->app, QString());
         }},
        {"a missing secret reads as empty",
         [](W9VaultFields &f) { f.setEncryptedText(QStringLiteral("note"), std::nullopt); },
         [](const auto &read) {
             ASSERT_TRUE(read && read->secrets);
             EXPECT_EQ(read->secrets->note, QString());
             EXPECT_EQ(read->secrets->password, QStringLiteral("hunter2"));
         }},
        {"a deletion marker drops its secrets", [](W9VaultFields &f) { f.setFlag(QStringLiteral("deleted"), true); },
         [](const auto &read) {
             ASSERT_TRUE(read);
             EXPECT_TRUE(read->deleted);
             EXPECT_EQ(read->secrets, std::nullopt);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        MemoryVaultCloudZone zone;
        const auto live = W9VaultRecord::make(shared(QStringLiteral("cred-1")), std::nullopt);
        auto fields = zone.record(live.recordName);
        live.writeTo(*fields);
        row.change(*fields);
        row.check(W9VaultRecord::read(*fields));
    }
}

TEST(W9VaultRecordTest, ADeletionMarkerCarriesNoSecretsToTheZone)
{
    MemoryVaultCloudZone zone;
    const auto live = W9VaultRecord::make(shared(QStringLiteral("cred-1")), kMe);
    auto fields = zone.record(live.recordName);
    live.writeTo(*fields);
    auto marker = live;
    marker.deleted = true;
    marker.secrets.reset();
    marker.writeTo(*fields);
    for (const auto *field : {"label", "username", "password", "note", "url"})
        EXPECT_EQ(fields->encryptedText(QString::fromLatin1(field)), std::nullopt) << field;
}

TEST(W9VaultRecordTest, ThePlanPushesWhatTheCloudLacksAndWithdrawsWhatLeft)
{
    const QDateTime now = test::utc(2026, 5, 1, 8);
    const auto pushed = shared(QStringLiteral("cred-a"));
    auto edited = shared(QStringLiteral("cred-b"));
    const auto editedBefore = edited;
    edited.updatedAt = edited.updatedAt.addSecs(30);
    auto unshared = shared(QStringLiteral("cred-c"));
    unshared.shareWithMembers = false;
    auto blank = shared(QStringLiteral("cred-d"));
    blank.username = QStringLiteral("  ");
    blank.password.clear();
    auto elsewhere = shared(QStringLiteral("cred-e"));
    elsewhere.marfold = QStringLiteral("m2");
    const auto reshared = shared(QStringLiteral("cred-f"));
    const auto deletedHere = shared(QStringLiteral("cred-g"));
    const auto fresh = shared(QStringLiteral("cred-0"));

    struct Row
    {
        const char *name;
        QList<W9SrcCredential> logins;
        QMap<QString, W9VaultShadow> shadows;
        bool sharingOn;
        bool mayPush;
        QStringList expected;
    };
    const std::vector<Row> rows{
        {"a viewer pushes nothing", {fresh, edited}, shadows({shadowOf(deletedHere)}), true, false, {}},
        {"new and edited logins go out sorted by id; an unchanged one does not",
         {edited, pushed, fresh}, shadows({shadowOf(pushed), shadowOf(editedBefore)}), true, true,
         {QStringLiteral("+cred-0"), QStringLiteral("+cred-b")}},
        {"a login whose shadow is a marker is shared again", {reshared}, shadows({shadowOf(reshared, true)}), true,
         true, {QStringLiteral("+cred-f")}},
        {"unsharing, blanking or deleting withdraws once",
         {unshared, blank}, shadows({shadowOf(unshared), shadowOf(blank), shadowOf(deletedHere)}), true, true,
         {QStringLiteral("-cred-c"), QStringLiteral("-cred-d"), QStringLiteral("-cred-g")}
        },
        {"a marker already in the cloud is not sent again", {}, shadows({shadowOf(deletedHere, true)}), true, true, {}},
        {"another folder's logins never go to this zone", {elsewhere}, {}, true, true, {}},
        {"sharing off withdraws every live shadow", {pushed, fresh},
         shadows({shadowOf(pushed), shadowOf(deletedHere, true)}), false, true, {QStringLiteral("-cred-a")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto plan = W9VaultRecord::plan(row.logins, row.shadows, kFolder, row.sharingOn, row.mayPush, kMe, now);
        QStringList got = summary(plan);
        // Markers follow the shadows' order; compare them as a set.
        std::sort(got.begin(), got.end());
        QStringList expected = row.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        for (const auto &record : plan) {
            EXPECT_EQ(record.marfoldId, kFolder);
            EXPECT_EQ(record.updatedBy, kMe);
            if (record.deleted) {
                EXPECT_EQ(record.updatedAt, now);
                EXPECT_EQ(record.secrets, std::nullopt);
            }
        }
    }
}

TEST(W9VaultRecordTest, LiveRecordsComeOutInIdOrder)
{
    const auto plan = W9VaultRecord::plan({shared(QStringLiteral("cred-z")), shared(QStringLiteral("cred-a")),
                                           shared(QStringLiteral("cred-m"))},
                                          {}, kFolder, true, true, kMe, test::utc(2026, 1, 1));
    EXPECT_EQ(summary(plan), (QStringList{QStringLiteral("+cred-a"), QStringLiteral("+cred-m"), QStringLiteral("+cred-z")}));
}

TEST(W9VaultShadowTest, ShadowsRoundTripTheirJson)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> systemFields;
    };
    const std::vector<Row> rows{{"without system fields", std::nullopt},
                                {"with system fields", QByteArray("\x00\x01tag", 5)}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const W9VaultShadow shadow{QStringLiteral("cred-1"), QStringLiteral("a1"), test::utc(2026, 2, 3, 4, 5, 6, 7),
                                   true, row.systemFields};
        const auto json = shadow.toJson();
        EXPECT_EQ(json.contains(QStringLiteral("systemFields")), row.systemFields.has_value());
        EXPECT_EQ(W9VaultShadow::fromJson(json), shadow);
    }
    QJsonObject missing = W9VaultShadow{QStringLiteral("c"), QStringLiteral("a"), test::utc(2026, 1, 1), false,
                                        std::nullopt}
                              .toJson();
    missing.remove(QStringLiteral("deleted"));
    EXPECT_EQ(W9VaultShadow::fromJson(missing), std::nullopt);
}

TEST(W9VaultSecretsTest, DescriptionIsAlwaysRedacted)
{
    const W9VaultSecrets secrets{QStringLiteral("Bank"), QStringLiteral("jana"), QStringLiteral("hunter2"),
                                 QStringLiteral("n"), QStringLiteral("u")};
    EXPECT_EQ(secrets.description(), QStringLiteral("W9VaultSecrets(\u2039redacted\u203A)"));
}

} // namespace
} // namespace vuvodozu
