#include "store/Transcripts.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

// "Launch" is a project's own Space; "Home" the first ordinary one.
const char *const kSpaces = R"({
    "tasks": [],
    "vuvodozu": [
        {"id": "mf-launch", "name": "Launch", "category": "work", "taskIds": [], "projectSpace": "proj-1",
         "workspace": []},
        {"id": "mf-home", "name": "Home", "category": "personal", "taskIds": [],
         "workspace": [
            {"id": "page-notes", "kind": "page", "title": "Notes",
             "page": [{"id": "blk-a", "kind": "text", "text": "First"},
                      {"id": "blk-b", "kind": "text", "text": "Second"}],
             "transcripts": [{"at": "earlier"}]},
            {"id": "page-blank", "kind": "page", "title": "Blank",
             "page": [{"id": "blk-z", "kind": "text", "text": ""}]}]},
        {"id": "mf-shared", "name": "Shared", "category": "work", "taskIds": [], "workspace": []}]})";

class TranscriptsTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    Store &open(const char *sections = kSpaces)
    {
        m_store = test::openStoreOn(m_dir.filePath(u"state/state.json"_s),
                                    test::documentWithData(test::parseObject(sections)), &clock);
        return *m_store;
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    static QJsonObject withoutAudit(QJsonObject data)
    {
        data.remove(u"audit"_s);
        return data;
    }
    QJsonObject item(const QString &spaceId, const QString &itemId) const
    {
        for (const QJsonValue &value : m_store->marfoldWorkspace(spaceId)) {
            if (value.toObject().value(u"id"_s) == QJsonValue(itemId))
                return value.toObject();
        }
        return {};
    }
    QString newestEntryId() const
    {
        return data().value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
    }
    // Texts and kinds of a page's blocks, without their fresh ids.
    static QStringList blockTexts(const QJsonArray &page)
    {
        QStringList texts;
        for (const QJsonValue &block : page)
            texts.append(block[u"kind"_s].toString() + u':' + block[u"text"_s].toString());
        return texts;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

// ---- Text and blocks --------------------------------------------------------------------

TEST(TranscriptTextTest, escapesLoneAmpersandsAndOpeningBrackets)
{
    struct Row
    {
        const char *name;
        QString text;
        QString expected;
    };
    const std::vector<Row> rows{
        {"plain text", u"Budget agreed"_s, u"Budget agreed"_s},
        {"opening bracket", u"a<b"_s, u"a&lt;b"_s},
        {"closing bracket stays", u"a>b"_s, u"a>b"_s},
        {"lone ampersand", u"Tom & Jerry"_s, u"Tom &amp; Jerry"_s},
        {"named reference stays", u"Tom &amp; Jerry"_s, u"Tom &amp; Jerry"_s},
        {"named reference in capitals stays", u"&NBSP;"_s, u"&NBSP;"_s},
        {"decimal reference stays", u"&#39;quoted&#39;"_s, u"&#39;quoted&#39;"_s},
        {"hexadecimal reference stays", u"&#x1F600;"_s, u"&#x1F600;"_s},
        {"hexadecimal marker in capitals stays", u"&#X1f;"_s, u"&#X1f;"_s},
        {"reference without semicolon", u"&nbsp here"_s, u"&amp;nbsp here"_s},
        {"empty decimal reference", u"&#;"_s, u"&amp;#;"_s},
        {"name starting with a digit", u"&1st;"_s, u"&amp;1st;"_s},
        {"hexadecimal with a wrong digit", u"&#xZ1;"_s, u"&amp;#xZ1;"_s},
        {"escaped bracket stays", u"&lt;b&gt;"_s, u"&lt;b&gt;"_s},
        {"both at once", u"<&>"_s, u"&lt;&amp;>"_s},
        {"ampersand at the end", u"R&"_s, u"R&amp;"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(escapeTranscriptText(row.text), row.expected);
    }
}

TEST(TranscriptTextTest, unknownKindsBecomeText)
{
    const std::vector<std::pair<QString, QString>> rows{
        {u"h2"_s, u"h2"_s},       {u"todo"_s, u"todo"_s},     {u"callout"_s, u"callout"_s},
        {u"code"_s, u"text"_s},   {u"image"_s, u"text"_s},    {u"H1"_s, u"text"_s},
        {QString(), u"text"_s},
    };
    for (const auto &[kind, expected] : rows) {
        SCOPED_TRACE(kind.toStdString());
        EXPECT_EQ(transcriptBlockKind(kind), expected);
    }
}

TEST(TranscriptTextTest, transcriptBlocksGetFreshIdsAndEscapedText)
{
    const QJsonArray page = transcriptPageBlocks({{u"h1"_s, u"Standup"_s}, {u"code"_s, u"x < 1 & y"_s}});
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0][u"kind"_s], QJsonValue(u"h1"_s));
    EXPECT_EQ(page[1][u"kind"_s], QJsonValue(u"text"_s));
    EXPECT_EQ(page[1][u"text"_s], QJsonValue(u"x &lt; 1 &amp; y"_s));
    EXPECT_TRUE(page[0][u"id"_s].toString().startsWith(u"blk-"_s));
    EXPECT_EQ(page[0][u"id"_s].toString().size(), 16);
    EXPECT_NE(page[0][u"id"_s], page[1][u"id"_s]);
}

TEST(TranscriptTextTest, newBlocksGoWhereThePageWantsThem)
{
    struct Row
    {
        const char *name;
        const char *page;
        std::optional<QString> anchor;
        QStringList expectedIds;
    };
    const std::vector<Row> rows{
        {"a blank page is replaced", R"([{"id": "a", "kind": "text", "text": ""}])", std::nullopt,
         {u"n1"_s, u"n2"_s}},
        {"a text block without text is blank", R"([{"id": "a", "kind": "text"}])", u"a"_s, {u"n1"_s, u"n2"_s}},
        {"one written block is kept", R"([{"id": "a", "kind": "text", "text": "Hi"}])", std::nullopt,
         {u"a"_s, u"n1"_s, u"n2"_s}},
        {"one empty heading is kept", R"([{"id": "a", "kind": "h1", "text": ""}])", std::nullopt,
         {u"a"_s, u"n1"_s, u"n2"_s}},
        {"after the anchor", R"([{"id": "a"}, {"id": "b"}, {"id": "c"}])", u"b"_s,
         {u"a"_s, u"b"_s, u"n1"_s, u"n2"_s, u"c"_s}},
        {"after the first of two anchors", R"([{"id": "b"}, {"id": "b"}])", u"b"_s,
         {u"b"_s, u"n1"_s, u"n2"_s, u"b"_s}},
        {"an unknown anchor appends", R"([{"id": "a"}, {"id": "b"}])", u"zz"_s,
         {u"a"_s, u"b"_s, u"n1"_s, u"n2"_s}},
        {"an empty page takes the blocks", R"([])", u"a"_s, {u"n1"_s, u"n2"_s}},
    };
    const QJsonArray added{QJsonObject{{u"id"_s, u"n1"_s}}, QJsonObject{{u"id"_s, u"n2"_s}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList ids;
        for (const QJsonValue &block : mergeTranscriptBlocks(test::parseJson(row.page).toArray(), added, row.anchor))
            ids.append(block[u"id"_s].toString());
        EXPECT_EQ(ids, row.expectedIds);
    }
}

// ---- Saving into a page -------------------------------------------------------------------

TEST_F(TranscriptsTest, aNewPageGoesIntoTheFirstOrdinarySpaceWhenTheSpaceIsGone)
{
    Store &store = open();
    const QJsonObject before = data();
    const QJsonObject record{{u"id"_s, u"rec-1"_s}, {u"lines"_s, 3}};
    const TranscriptSavePayload payload{u"mf-gone"_s, std::nullopt, std::nullopt, u"Standup"_s,
                                        {{u"h1"_s, u"Standup"_s}, {u"bullet"_s, u"Ship <beta> & test"_s}}, record};

    EXPECT_EQ(saveTranscript(store, payload), u"in “Home” as a page: “Standup”"_s);

    const QJsonArray workspace = store.marfoldWorkspace(u"mf-home");
    ASSERT_EQ(workspace.size(), 3);
    const QJsonObject page = workspace.last().toObject();
    EXPECT_EQ(page[u"title"_s], QJsonValue(u"Standup"_s));
    EXPECT_EQ(page[u"kind"_s], QJsonValue(u"page"_s));
    EXPECT_EQ(blockTexts(page[u"page"_s].toArray()),
              QStringList({u"h1:Standup"_s, u"bullet:Ship &lt;beta> &amp; test"_s}));
    EXPECT_EQ(page[u"transcripts"_s], QJsonValue(QJsonArray{record}));
    EXPECT_EQ(store.marfoldWorkspace(u"mf-launch"), QJsonArray());

    // One undo takes the whole page away.
    ASSERT_EQ(store.undoAuditEntry(newestEntryId()), std::nullopt);
    EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
}

TEST_F(TranscriptsTest, anExistingPageGetsTheBlocksAfterTheAnchorAndKeepsTheTranscript)
{
    Store &store = open();
    const QJsonObject before = data();
    const QJsonObject record{{u"id"_s, u"rec-2"_s}};
    const TranscriptSavePayload payload{u"mf-home"_s, u"page-notes"_s, u"blk-a"_s, u"ignored"_s,
                                        {{u"quote"_s, u"Said & done"_s}}, record};

    EXPECT_EQ(saveTranscript(store, payload), u"into “Notes” in “Home”"_s);

    const QJsonObject page = item(u"mf-home"_s, u"page-notes"_s);
    EXPECT_EQ(blockTexts(page[u"page"_s].toArray()),
              QStringList({u"text:First"_s, u"quote:Said &amp; done"_s, u"text:Second"_s}));
    EXPECT_EQ(page[u"transcripts"_s], QJsonValue(QJsonArray{QJsonObject{{u"at"_s, u"earlier"_s}}, record}));
    EXPECT_EQ(store.marfoldWorkspace(u"mf-home").size(), 2);

    ASSERT_EQ(store.undoAuditEntry(newestEntryId()), std::nullopt);
    EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
}

TEST_F(TranscriptsTest, aBlankPageIsReplacedByTheTranscript)
{
    Store &store = open();
    const TranscriptSavePayload payload{u"mf-home"_s, u"page-blank"_s, std::nullopt, QString(),
                                        {{u"text"_s, u"Hello"_s}}, QJsonObject{{u"id"_s, u"rec-3"_s}}};

    EXPECT_EQ(saveTranscript(store, payload), u"into “Blank” in “Home”"_s);
    EXPECT_EQ(blockTexts(item(u"mf-home"_s, u"page-blank"_s)[u"page"_s].toArray()), QStringList({u"text:Hello"_s}));
}

TEST_F(TranscriptsTest, anUnknownPageBecomesANewPage)
{
    Store &store = open();
    const TranscriptSavePayload payload{u"mf-shared"_s, u"page-gone"_s, std::nullopt, u"Call"_s,
                                        {{u"text"_s, u"Hello"_s}}, QJsonObject{}};

    EXPECT_EQ(saveTranscript(store, payload), u"in “Shared” as a page: “Call”"_s);
    EXPECT_EQ(store.marfoldWorkspace(u"mf-shared").size(), 1);
}

TEST_F(TranscriptsTest, nothingIsSavedIntoAViewOnlySpaceOrWithoutASpace)
{
    struct Row
    {
        const char *name;
        const char *sections;
        std::optional<QString> folder;
        std::optional<QString> page;
    };
    const std::vector<Row> rows{
        {"view-only Space, new page", kSpaces, u"mf-shared"_s, std::nullopt},
        {"view-only Space, existing page", kSpaces, u"mf-home"_s, u"page-notes"_s},
        {"only project Spaces",
         R"({"tasks": [], "vuvodozu": [{"id": "mf-p", "name": "P", "category": "work", "taskIds": [],
             "projectSpace": "proj-1"}]})",
         std::nullopt, std::nullopt},
        {"no Spaces", R"({"tasks": [], "vuvodozu": []})", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Store &store = open(row.sections);
        store.setEditGate([](const QString &id) -> std::optional<QString> {
            return id == u"mf-shared" || id == u"mf-home" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const QJsonObject before = data();
        const TranscriptSavePayload payload{row.folder, row.page, std::nullopt, u"Standup"_s,
                                            {{u"text"_s, u"Hello"_s}}, QJsonObject{}};

        EXPECT_EQ(saveTranscript(store, payload), std::nullopt);
        EXPECT_EQ(data(), before);
    }
}

// ---- Tasks from lines -------------------------------------------------------------------

TEST_F(TranscriptsTest, eachWrittenLineBecomesATaskInTheSpace)
{
    Store &store = open();
    const QString longLine = QString(600, u'x');

    EXPECT_EQ(makeTranscriptTasks(store, {u"  Call Anna \n"_s, u"   "_s, QString(), longLine}, u"mf-home"_s), 2);

    const QJsonArray tasks = data().value(u"tasks"_s).toArray();
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0][u"title"_s], QJsonValue(u"Call Anna"_s));
    EXPECT_EQ(tasks[1][u"title"_s], QJsonValue(QString(500, u'x')));
    EXPECT_EQ(tasks[0][u"marfoldId"_s], QJsonValue(u"mf-home"_s));
    EXPECT_EQ(tasks[0][u"status"_s], QJsonValue(u"todo"_s));
    EXPECT_EQ(store.marfold(u"mf-home")->taskIds,
              QStringList({tasks[0][u"id"_s].toString(), tasks[1][u"id"_s].toString()}));
}

TEST_F(TranscriptsTest, aLongLineIsCutBetweenCharactersNotInsideOne)
{
    Store &store = open();
    // Each flag is one character made of two surrogate pairs.
    const QString flag = u"\U0001F1E8\U0001F1FF"_s;
    QString line;
    for (int i = 0; i < 501; ++i)
        line += flag;

    EXPECT_EQ(makeTranscriptTasks(store, {line}, std::nullopt), 1);
    EXPECT_EQ(data().value(u"tasks"_s)[0][u"title"_s].toString(), line.left(500 * flag.size()));
}

TEST_F(TranscriptsTest, tasksGoWithoutASpaceWhenItIsGoneAndNowhereWhenItIsViewOnly)
{
    struct Row
    {
        const char *name;
        std::optional<QString> space;
        int made;
        QJsonValue marfoldId;
    };
    const std::vector<Row> rows{
        {"no Space", std::nullopt, 1, QJsonValue::Undefined},
        {"a Space that is gone", u"mf-gone"_s, 1, QJsonValue::Undefined},
        {"a view-only Space", u"mf-shared"_s, 0, QJsonValue::Undefined},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Store &store = open();
        store.setEditGate([](const QString &id) -> std::optional<QString> {
            return id == u"mf-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });

        EXPECT_EQ(makeTranscriptTasks(store, {u"Follow up"_s}, row.space), row.made);
        const QJsonArray tasks = data().value(u"tasks"_s).toArray();
        ASSERT_EQ(tasks.size(), row.made);
        if (row.made > 0) {
            EXPECT_EQ(tasks[0][u"marfoldId"_s], row.marfoldId);
        }
    }
}

TEST_F(TranscriptsTest, theTasksTakePersonalOrTheFirstVisibleCategory)
{
    struct Row
    {
        const char *name;
        QStringList visible;
        QString expected;
    };
    const std::vector<Row> rows{
        {"none known", {}, u"personal"_s},
        {"personal among them", {u"work"_s, u"personal"_s}, u"personal"_s},
        {"personal hidden", {u"work"_s, u"health"_s}, u"work"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Store &store = open();
        ASSERT_EQ(makeTranscriptTasks(store, {u"Book flights"_s}, std::nullopt, row.visible), 1);
        EXPECT_EQ(data().value(u"tasks"_s)[0][u"category"_s], QJsonValue(row.expected));
    }
}

} // namespace
} // namespace vuvodozu
