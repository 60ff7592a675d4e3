#include "store/OpenCodes.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

namespace Code = ProjectOpenCode;

const QDateTime kNow = test::utc(2026, 3, 5, 14, 7);

// ---- The code texts ----------------------------------------------------------

TEST(OpenCodeTextTest, FormatsGeneratedCodes)
{
    struct Row
    {
        const char *name;
        QString text;
        std::optional<QString> expected;
    };
    const QList<Row> rows = {
        {"already formatted", u"ABCD-EFGH-JKMN-PQRS-TVWX"_s, u"ABCD-EFGH-JKMN-PQRS-TVWX"_s},
        {"lower case with spaces", u"abcd efgh jkmn pqrs tvwx"_s, u"ABCD-EFGH-JKMN-PQRS-TVWX"_s},
        {"run together", u"0123456789ABCDEFGHJK"_s, u"0123-4567-89AB-CDEF-GHJK"_s},
        {"look-alike letters read as digits", u"IiLl-Oo00-1111-2222-3333"_s, u"1111-0000-1111-2222-3333"_s},
        {"one symbol short", u"ABCD-EFGH-JKMN-PQRS-TVW"_s, std::nullopt},
        {"one symbol too many", u"ABCD-EFGH-JKMN-PQRS-TVWXY"_s, std::nullopt},
        {"U is not a symbol", u"UBCD-EFGH-JKMN-PQRS-TVWX"_s, std::nullopt},
        {"other punctuation", u"ABCD_EFGH-JKMN-PQRS-TVWX"_s, std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Code::format(row.text), row.expected);
    }
}

TEST(OpenCodeTextTest, NormalizesCustomCodes)
{
    struct Row
    {
        const char *name;
        QString text;
        std::optional<QString> expected;
    };
    const QList<Row> rows = {
        {"words and digits", u"Summer Party-2026"_s, u"summerparty2026"_s},
        {"full-width forms fold", u"ＡＢＣＤ１２３４"_s, u"abcd1234"_s},
        {"accented letters count", u"Café Code"_s, u"cafécode"_s},
        {"eight is enough", u"abcd-1234"_s, u"abcd1234"_s},
        {"seven is too few", u"abc-1234"_s, std::nullopt},
        {"sixty-four is the most", QString(64, u'a'), QString(64, u'a')},
        {"sixty-five is too many", QString(65, u'a'), std::nullopt},
        {"underscore refused", u"summer_party"_s, std::nullopt},
        {"at sign refused", u"me@example.com"_s, std::nullopt},
        {"only separators", u"  --  "_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Code::normalizeCustomCode(row.text), row.expected);
    }
}

TEST(OpenCodeTextTest, RecordNameIsTheSameForEveryWayOfTypingACode)
{
    const auto generated = Code::recordName(u"ABCD-EFGH-JKMN-PQRS-TVWX"_s);
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(generated->size(), Code::kRecordNameLength);
    EXPECT_TRUE(generated->startsWith(u"c-"_s));
    EXPECT_EQ(Code::recordName(u"abcdefghjkmnpqrstvwx"_s), generated);
    EXPECT_EQ(Code::recordName(u"abcd efgh jkmn pqrs tvwx"_s), generated);

    const auto custom = Code::recordName(u"Summer Party 2026"_s);
    ASSERT_TRUE(custom.has_value());
    EXPECT_EQ(Code::recordName(u"summer-party-2026"_s), custom);
    EXPECT_NE(custom, generated);
    EXPECT_EQ(Code::recordName(u"short"_s), std::nullopt);
    EXPECT_EQ(Code::recordName(u"no_underscores"_s), std::nullopt);
}

TEST(OpenCodeTextTest, RandomCodeTakesTheLowFiveBitsOfEachEightBytes)
{
    const Code::ByteSource counting = [](qsizetype count) {
        QByteArray bytes(count, '\xff');
        // The low byte of each little-endian group names the symbol; the
        // high bits of that byte and all other bytes must not matter.
        for (qsizetype group = 0; group < count / 8; ++group)
            bytes[group * 8] = static_cast<char>(0xe0 | group);
        return bytes;
    };
    EXPECT_EQ(Code::randomCode(counting), u"0123-4567-89AB-CDEF-GHJK"_s);
    EXPECT_EQ(Code::randomCode([](qsizetype) { return QByteArray(); }), QString());
    EXPECT_EQ(Code::randomCode([](qsizetype count) { return QByteArray(count - 1, 'a'); }), QString());
}

TEST(OpenCodeTextTest, SystemRandomCodesAreFormattedAndDistinct)
{
    QSet<QString> codes;
    for (int draw = 0; draw < 50; ++draw) {
        const QString code = Code::randomCode();
        EXPECT_EQ(code.size(), 24);
        EXPECT_EQ(Code::format(code), code);
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 50);
}

TEST(OpenCodeTextTest, ExpiryWording)
{
    struct Row
    {
        const char *name;
        std::optional<QDateTime> expires;
        QString expected;
    };
    const QList<Row> rows = {
        {"no date", std::nullopt, u"Never expires"_s},
        {"a later date", kNow.addDays(30), u"Expires Sat 4 April"_s},
        {"an earlier date", kNow.addDays(-1), u"Expired Wed 4 March"_s},
        {"exactly now", kNow, u"Expired Thu 5 March"_s},
        {"a second later", kNow.addSecs(1), u"Expires Thu 5 March"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Code::expiryText(row.expires, kNow, QLocale::c(), QTimeZone::utc()), row.expected);
    }
    EXPECT_EQ(Code::expiryStamp(test::utc(2026, 4, 1, 9, 30, 15, 250)), u"2026-04-01T09:30:15Z"_s);
}

TEST(OpenCodeTextTest, CleansPersonNames)
{
    struct Row
    {
        const char *name;
        QJsonValue value;
        std::optional<QString> expected;
    };
    const QList<Row> rows = {
        {"trimmed", u"  Ada Lovelace "_s, u"Ada Lovelace"_s},
        {"cut to eighty", QString(90, u'x'), QString(80, u'x')},
        {"blank", u"   "_s, std::nullopt},
        {"an address is not a name", u"ada@example.com"_s, std::nullopt},
        {"not a text", 42, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Code::cleanName(row.value), row.expected);
    }
}

TEST(OpenCodeTextTest, NewEntriesHaveAWholeUuidId)
{
    const QJsonObject entry = Code::newEntry(Code::Kind::personal, u"summerparty2026"_s);
    const QString id = entry.value(u"id"_s).toString();
    EXPECT_EQ(id.size(), 39);
    EXPECT_TRUE(id.startsWith(u"oc-"_s));
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(entry.value(u"kind"_s), QJsonValue(u"personal"_s));
    EXPECT_EQ(entry.value(u"code"_s), QJsonValue(u"summerparty2026"_s));
    EXPECT_EQ(Code::format(Code::newEntry(Code::Kind::general).value(u"code"_s).toString()).has_value(), true);
}

// ---- Store operations ----------------------------------------------------------

const QString kTaken = u"garden-party-2026"_s;

class OpenCodesTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    void SetUp() override
    {
        const QJsonArray projects{
            QJsonObject{{u"id"_s, u"project-a"_s}, {u"name"_s, u"Roof"_s}, {u"marfoldId"_s, u"m-home"_s}},
            QJsonObject{{u"id"_s, u"project-b"_s},
                        {u"name"_s, u"Garden"_s},
                        {u"marfoldId"_s, u"m-shared"_s},
                        {u"webVisible"_s, true},
                        {u"webEditable"_s, true},
                        {u"webCodes"_s,
                         QJsonArray{QJsonObject{{u"id"_s, u"oc-b1"_s},
                                                {u"code"_s, u"gardenparty2026"_s},
                                                {u"kind"_s, u"personal"_s},
                                                {u"name"_s, u"Ada"_s}}}}},
            QJsonObject{{u"id"_s, u"project-c"_s},
                        {u"name"_s, u"Kitchen"_s},
                        {u"marfoldId"_s, u"m-owned"_s},
                        {u"webVisible"_s, true}},
        };
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s),
                                    test::documentWithData({{u"projects"_s, projects}}), &clock);
        ASSERT_TRUE(m_store);
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject dataWithoutAudit() const
    {
        QJsonObject plain = data();
        plain.remove(u"audit"_s);
        return plain;
    }
    QJsonObject projectRecord(const QString &id) const { return *m_store->currentRecord(u"projects", id); }
    QJsonArray codes(const QString &id) const { return projectRecord(id).value(u"webCodes"_s).toArray(); }
    qsizetype auditCount() const { return data().value(u"audit"_s).toArray().size(); }
    QJsonObject newestEntry() const { return data().value(u"audit"_s).toArray().first().toObject(); }

    void undoNewest()
    {
        ASSERT_EQ(m_store->undoAuditEntry(newestEntry().value(u"id"_s).toString()), std::nullopt);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(OpenCodesTest, GeneralCodeOnTwiceAddsOneEntryAtTheFront)
{
    const QJsonObject other = Code::newEntry(Code::Kind::personal, u"roofpeople1"_s);
    ASSERT_EQ(editProjectCodes(*m_store, u"project-a"_s, [](const QString &name) { return name; },
                               [other](QJsonArray &entries) -> std::optional<QStringList> {
                                   entries.append(other);
                                   return QStringList();
                               }),
              true);

    EXPECT_EQ(setProjectGeneralCode(*m_store, u"project-a"_s, true), true);
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Roof: opens with a code"_s));
    const qsizetype entries = auditCount();
    EXPECT_EQ(setProjectGeneralCode(*m_store, u"project-a"_s, true), false);
    EXPECT_EQ(auditCount(), entries);

    const QJsonArray list = codes(u"project-a"_s);
    ASSERT_EQ(list.size(), 2);
    const QJsonObject general = list.first().toObject();
    EXPECT_EQ(general.value(u"kind"_s), QJsonValue(u"general"_s));
    EXPECT_EQ(Code::format(general.value(u"code"_s).toString()), general.value(u"code"_s).toString());
    EXPECT_EQ(list.at(1).toObject(), other);
}

TEST_F(OpenCodesTest, TurningOffTheOnlyCodeRemovesTheListAndRetiresItsName)
{
    ASSERT_EQ(setProjectGeneralCode(*m_store, u"project-a"_s, true), true);
    const QString code = codes(u"project-a"_s).first().toObject().value(u"code"_s).toString();
    const QJsonObject before = dataWithoutAudit();

    EXPECT_EQ(setProjectGeneralCode(*m_store, u"project-a"_s, false), true);
    const QJsonObject project = projectRecord(u"project-a"_s);
    EXPECT_FALSE(project.contains(u"webCodes"_s));
    EXPECT_EQ(project.value(u"webCodesRetired"_s), QJsonValue(QJsonArray{*Code::recordName(code)}));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Roof: code turned off"_s));

    undoNewest();
    EXPECT_EQ(dataWithoutAudit(), before);
    EXPECT_EQ(setProjectGeneralCode(*m_store, u"project-b"_s, false), false);
}

TEST_F(OpenCodesTest, RetiredNamesMoveToTheEndAndKeepTheNewestSixtyFour)
{
    auto nameOf = [](int n) { return *Code::recordName(u"retired-code-"_s + QString::number(n)); };
    QJsonArray stored{u"junk"_s, 7};
    for (int n = 0; n < 64; ++n)
        stored.append(nameOf(n));

    struct Row
    {
        const char *name;
        QStringList retiring;
        QStringList expectedTail;
        QString expectedFirst;
    };
    const QList<Row> rows = {
        {"a new name pushes out the oldest", {nameOf(100)}, {nameOf(63), nameOf(100)}, nameOf(1)},
        {"a name already retired moves to the end", {nameOf(5)}, {nameOf(63), nameOf(5)}, nameOf(0)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_store->change([stored](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray projects = data.value(u"projects"_s).toArray();
            QJsonObject project = projects.first().toObject();
            project.insert(u"webCodesRetired"_s, stored);
            projects.replace(0, project);
            data.insert(u"projects"_s, projects);
            tree.insert(u"data"_s, data);
        });
        const QStringList retiring = row.retiring;
        ASSERT_EQ(editProjectCodes(*m_store, u"project-a"_s, [](const QString &name) { return name; },
                                   [retiring](QJsonArray &) { return retiring; }),
                  true);
        const QJsonArray names = projectRecord(u"project-a"_s).value(u"webCodesRetired"_s).toArray();
        EXPECT_EQ(names.size(), 64);
        EXPECT_EQ(names.first().toString(), row.expectedFirst);
        EXPECT_EQ((QStringList{names.at(62).toString(), names.at(63).toString()}), row.expectedTail);
    }
}

TEST_F(OpenCodesTest, CustomCodeChecks)
{
    struct Row
    {
        const char *name;
        std::optional<QString> typed;
        std::optional<QString> entryId;
        std::optional<QString> code;
        std::optional<QString> refusal;
    };
    const QList<Row> rows = {
        {"nothing typed", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"only white space", u" \n\t"_s, std::nullopt, std::nullopt, std::nullopt},
        {"a fresh code", u"Roof Team 2026"_s, std::nullopt, u"roofteam2026"_s, std::nullopt},
        {"too short to qualify", u"abc"_s, std::nullopt, std::nullopt, std::nullopt},
        {"one repeated character", u"aaaa-aaaa"_s, std::nullopt, std::nullopt, Code::kWeakCodeRefusal},
        {"another entry's code", kTaken, std::nullopt, std::nullopt, Code::kInUseRefusal},
        {"the entry's own code", kTaken, u"oc-b1"_s, u"gardenparty2026"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CustomCodeCheck check = checkCustomCode(*m_store, row.typed, row.entryId);
        EXPECT_EQ(check.code, row.code);
        EXPECT_EQ(check.refusal, row.refusal);
    }
}

TEST_F(OpenCodesTest, AddsPersonalCodes)
{
    struct Row
    {
        const char *name;
        PersonalCodeDraft draft;
        bool added;
        std::optional<QString> code; // none: a random one
    };
    const QDateTime expires = test::utc(2026, 6, 1, 12);
    const QList<Row> rows = {
        {"a typed code", {u" Ben "_s, u" ben@example.com "_s, u"member-7"_s, u"Ben Roof 26"_s, expires}, true,
         u"benroof26"_s},
        {"a code that does not qualify", {u"Cleo"_s, std::nullopt, std::nullopt, u"abc"_s, std::nullopt}, true,
         std::nullopt},
        {"no code typed", {u"Dan"_s, u"  "_s, u""_s, std::nullopt, std::nullopt}, true, std::nullopt},
        {"an address for a name", {u"eve@example.com"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         false, std::nullopt},
        {"a refused code", {u"Fay"_s, std::nullopt, std::nullopt, kTaken, std::nullopt}, false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        const ProjectWriteResult result = addPersonalCode(*m_store, u"project-a"_s, row.draft);
        ASSERT_TRUE(result.has_value());
        if (!row.added) {
            EXPECT_EQ(*result, std::nullopt);
            EXPECT_EQ(data(), before);
            continue;
        }
        ASSERT_TRUE(result->has_value());
        const QJsonObject entry = codes(u"project-a"_s).last().toObject();
        EXPECT_EQ(entry.value(u"id"_s).toString(), **result);
        EXPECT_EQ(entry.value(u"kind"_s), QJsonValue(u"personal"_s));
        EXPECT_EQ(entry.value(u"name"_s), QJsonValue(row.draft.name.trimmed()));
        const QString code = entry.value(u"code"_s).toString();
        if (row.code)
            EXPECT_EQ(code, *row.code);
        else
            EXPECT_EQ(Code::format(code), code);
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Roof: code for "_s + row.draft.name.trimmed()));
    }
    const QJsonObject ben = codes(u"project-a"_s).first().toObject();
    EXPECT_EQ(ben.value(u"email"_s), QJsonValue(u"ben@example.com"_s));
    EXPECT_EQ(ben.value(u"memberId"_s), QJsonValue(u"member-7"_s));
    EXPECT_EQ(ben.value(u"expires"_s), QJsonValue(u"2026-06-01T12:00:00Z"_s));
    const QJsonObject dan = codes(u"project-a"_s).last().toObject();
    EXPECT_FALSE(dan.contains(u"email"_s));
    EXPECT_FALSE(dan.contains(u"memberId"_s));
    EXPECT_FALSE(dan.contains(u"expires"_s));
}

TEST_F(OpenCodesTest, RenewingReplacesTheCodeAndRetiresTheOldOne)
{
    const QString oldName = *Code::recordName(kTaken);
    const QJsonObject before = data();
    EXPECT_EQ(renewProjectCode(*m_store, u"project-b"_s, u"oc-b1"_s, kTaken), false);
    EXPECT_EQ(renewProjectCode(*m_store, u"project-b"_s, u"oc-missing"_s, std::nullopt), false);
    EXPECT_EQ(renewProjectCode(*m_store, u"project-b"_s, u"oc-b1"_s, u"zzzz-zzzz"_s), false);
    EXPECT_EQ(data(), before);

    const QJsonObject unchanged = dataWithoutAudit();
    EXPECT_EQ(renewProjectCode(*m_store, u"project-b"_s, u"oc-b1"_s, u"Garden Gate 9"_s), true);
    const QJsonObject project = projectRecord(u"project-b"_s);
    EXPECT_EQ(codes(u"project-b"_s).first().toObject().value(u"code"_s), QJsonValue(u"gardengate9"_s));
    EXPECT_EQ(project.value(u"webCodesRetired"_s), QJsonValue(QJsonArray{oldName}));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Garden: new code"_s));

    // A retired code stays taken: its copy is being withdrawn.
    EXPECT_EQ(checkCustomCode(*m_store, kTaken, std::nullopt).refusal, Code::kInUseRefusal);

    undoNewest();
    EXPECT_EQ(dataWithoutAudit(), unchanged);
}

TEST_F(OpenCodesTest, RemovingACode)
{
    const QJsonObject before = dataWithoutAudit();
    EXPECT_EQ(removeProjectCode(*m_store, u"project-b"_s, u"oc-missing"_s), false);
    EXPECT_EQ(removeProjectCode(*m_store, u"project-b"_s, u"oc-b1"_s), true);
    EXPECT_FALSE(projectRecord(u"project-b"_s).contains(u"webCodes"_s));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Garden: code removed"_s));
    undoNewest();
    EXPECT_EQ(dataWithoutAudit(), before);
}

TEST_F(OpenCodesTest, SettingAndClearingExpiry)
{
    const QJsonObject original = dataWithoutAudit();
    const QDateTime later = test::utc(2026, 9, 1);
    struct Row
    {
        const char *name;
        std::optional<QDateTime> expires;
        bool changed;
        std::optional<QString> stored;
    };
    const QList<Row> rows = {
        {"clearing an expiry never set", std::nullopt, false, std::nullopt},
        {"a date", later, true, u"2026-09-01T00:00:00Z"_s},
        {"the same date again", later, false, u"2026-09-01T00:00:00Z"_s},
        {"clearing it", std::nullopt, true, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype entries = auditCount();
        EXPECT_EQ(setProjectCodeExpiry(*m_store, u"project-b"_s, u"oc-b1"_s, row.expires), row.changed);
        EXPECT_EQ(auditCount(), entries + (row.changed ? 1 : 0));
        const QJsonValue stored = codes(u"project-b"_s).first().toObject().value(u"expires"_s);
        EXPECT_EQ(stored, row.stored ? QJsonValue(*row.stored) : QJsonValue(QJsonValue::Undefined));
        if (row.changed) {
            EXPECT_TRUE(newestEntry().value(u"summary"_s).toString().startsWith(
                row.expires ? u"Garden: code expires "_s : u"Garden: code never expires"_s));
        }
    }
    // Newest first: the clearing, then the setting.
    const QJsonArray audit = data().value(u"audit"_s).toArray();
    ASSERT_EQ(audit.size(), 2);
    for (const QJsonValue &entry : audit)
        ASSERT_EQ(m_store->undoAuditEntry(entry.toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(dataWithoutAudit(), original);
}

TEST_F(OpenCodesTest, EveryCodeWriterAsksTheEditGate)
{
    m_store->setEditGate([](const QString &marfoldId) -> std::optional<QString> {
        if (marfoldId == u"m-shared"_s)
            return Store::kViewOnlyRefusal;
        return std::nullopt;
    });
    const QString project = u"project-b"_s;
    const QJsonObject before = data();
    const QList<std::pair<const char *, ProjectEditResult>> edits = {
        {"general code on", setProjectGeneralCode(*m_store, project, true)},
        {"renew", renewProjectCode(*m_store, project, u"oc-b1"_s, std::nullopt)},
        {"remove", removeProjectCode(*m_store, project, u"oc-b1"_s)},
        {"expiry", setProjectCodeExpiry(*m_store, project, u"oc-b1"_s, kNow.addDays(3))},
    };
    for (const auto &[name, result] : edits) {
        SCOPED_TRACE(name);
        EXPECT_EQ(result, ProjectEditResult(std::unexpected(Store::kViewOnlyRefusal)));
    }
    const ProjectWriteResult added = addPersonalCode(*m_store, project, {u"Gus"_s, {}, {}, {}, {}});
    EXPECT_EQ(added, ProjectWriteResult(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(setProjectsWebVisible(*m_store, {project}, false), 0);
    EXPECT_EQ(projectsForWebToggle(*m_store, false, {}), QStringList{u"project-c"_s});
    EXPECT_EQ(data(), before);
}

TEST_F(OpenCodesTest, UndoingACodeEditRestoresTheProjectExactly)
{
    struct Row
    {
        const char *name;
        std::function<bool(Store &)> edit;
    };
    const QList<Row> rows = {
        {"general code on", [](Store &store) { return *setProjectGeneralCode(store, u"project-b"_s, true); }},
        {"personal code added",
         [](Store &store) { return addPersonalCode(store, u"project-b"_s, {u"Hal"_s, {}, {}, {}, kNow})->has_value(); }},
        {"expiry set", [](Store &store) { return *setProjectCodeExpiry(store, u"project-b"_s, u"oc-b1"_s, kNow); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = dataWithoutAudit();
        ASSERT_TRUE(row.edit(*m_store));
        EXPECT_NE(dataWithoutAudit(), before);
        undoNewest();
        EXPECT_EQ(dataWithoutAudit(), before);
    }
}

// ---- The browser switch for all projects --------------------------------------

TEST_F(OpenCodesTest, WebToggleListsOnlyProjectsTheUserMayPublish)
{
    WebToggleAccess access;
    access.role = [](const std::optional<QString> &marfoldId) -> std::optional<FolderShareRole> {
        if (marfoldId == u"m-shared"_s)
            return FolderShareRole::editor;
        if (marfoldId == u"m-owned"_s)
            return FolderShareRole::owner;
        return std::nullopt;
    };
    EXPECT_EQ(projectsForWebToggle(*m_store, false, access), QStringList{u"project-c"_s});
    EXPECT_EQ(projectsForWebToggle(*m_store, true, access), QStringList{u"project-a"_s});
    access.publishRefusal = [](const std::optional<QString> &) -> std::optional<QString> {
        return u"Sign in to iCloud to publish projects."_s;
    };
    EXPECT_EQ(projectsForWebToggle(*m_store, true, access), QStringList());
    EXPECT_EQ(projectsForWebToggle(*m_store, false, access), QStringList{u"project-c"_s});
}

TEST_F(OpenCodesTest, HidingProjectsAlsoEndsBrowserEditing)
{
    const QJsonObject before = dataWithoutAudit();
    EXPECT_EQ(setProjectsWebVisible(*m_store, {}, false), 0);
    EXPECT_EQ(setProjectsWebVisible(*m_store, {u"project-a"_s, u"project-b"_s, u"project-c"_s}, false), 2);

    const QJsonObject garden = projectRecord(u"project-b"_s);
    EXPECT_EQ(garden.value(u"webVisible"_s), QJsonValue(false));
    EXPECT_FALSE(garden.contains(u"webEditable"_s));
    EXPECT_EQ(garden.value(u"updatedAt"_s), QJsonValue(u"2026-03-05T14:07:00Z"_s));
    EXPECT_FALSE(projectRecord(u"project-a"_s).contains(u"webVisible"_s));

    const QJsonArray audit = data().value(u"audit"_s).toArray();
    ASSERT_EQ(audit.size(), 2);
    QStringList summaries;
    for (const QJsonValue &entry : audit)
        summaries.append(entry.toObject().value(u"summary"_s).toString());
    summaries.sort();
    EXPECT_EQ(summaries, (QStringList{u"Garden: no longer shown in a browser"_s,
                                      u"Kitchen: no longer shown in a browser"_s}));
    for (const QJsonValue &entry : audit)
        ASSERT_EQ(m_store->undoAuditEntry(entry.toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(dataWithoutAudit(), before);

    EXPECT_EQ(setProjectsWebVisible(*m_store, {u"project-a"_s, u"project-b"_s}, true), 1);
    EXPECT_EQ(projectRecord(u"project-a"_s).value(u"webVisible"_s), QJsonValue(true));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Roof: shown in a browser"_s));
}

} // namespace
} // namespace vuvodozu
