#include "store/NotesInbox.h"

#include "accounts/DataVault.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QJsonObject note(const QString &id, const QString &kind = u"app"_s)
{
    return QJsonObject{{u"id"_s, id},
                       {u"text"_s, u"Remember "_s + id},
                       {u"createdAt"_s, u"2024-03-05T14:07:00Z"_s},
                       {u"anchor"_s, QJsonObject{{u"kind"_s, kind}, {u"app"_s, u"Safari"_s}}}};
}

QByteArray inboxText(const QList<QJsonObject> &notes)
{
    QJsonArray array;
    for (const QJsonObject &n : notes)
        array.append(n);
    return QJsonDocument(array).toJson();
}

bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(NoteAnchorTest, LabelsNameWhatTheNoteWasTakenOn)
{
    struct Row
    {
        const char *name;
        const char *anchor;
        QString label;
        bool specific;
    };
    const std::vector<Row> rows{
        {"media with a moment", R"({"kind":"media","title":" Talk ","at":75})", u"Talk · 1:15"_s, true},
        {"media past an hour", R"({"kind":"media","title":"Talk","at":3725})", u"Talk · 1:02:05"_s, true},
        {"media before zero", R"({"kind":"media","app":"VLC","at":-4})", u"VLC · 0:00"_s, true},
        {"file with a page", R"({"kind":"file","path":"/a/b/report.pdf/","page":3})", u"report.pdf · p. 3"_s, true},
        {"file without a path", R"({"kind":"file","title":"Doc"})", u"Doc"_s, false},
        {"screen without app", R"({"kind":"screen","title":"Mail"})", u"Screenshot"_s, false},
        {"screen of an app", R"({"kind":"screen","app":"Mail"})", u"Mail — screenshot"_s, false},
        {"nothing known", R"({"kind":"app","title":"  ","url":""})", u"Somewhere"_s, false},
        {"page with a quote", R"({"kind":"page","title":"News","quote":"x"})", u"News"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const NoteAnchor anchor = NoteAnchor::fromJson(test::parseJson(row.anchor));
        EXPECT_EQ(noteAnchorLabel(anchor), row.label);
        EXPECT_EQ(noteAnchorIsSpecific(anchor), row.specific);
    }
}

TEST(InboxFileTest, KeepsOnlyUsableNotes)
{
    struct Row
    {
        const char *name;
        QByteArray text;
        QStringList ids;
    };
    QJsonObject noText = note(u"n2"_s);
    noText.remove(u"text"_s);
    QJsonObject emptyId = note(u""_s);
    const std::vector<Row> rows{
        {"good notes in order", inboxText({note(u"b"_s, u"screen"_s), note(u"a"_s, u"media"_s)}), {u"b"_s, u"a"_s}},
        {"bad elements skipped",
         inboxText({note(u"n1"_s), noText, emptyId, note(u"n3"_s, u"video"_s), note(u"n4"_s, u"file"_s)}),
         {u"n1"_s, u"n4"_s}},
        {"not an array", R"({"id":"x"})", {}},
        {"broken JSON", "[{", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList ids;
        for (const QJsonObject &n : usableInboxNotes(row.text))
            ids.append(n.value(u"id"_s).toString());
        EXPECT_EQ(ids, row.ids);
    }
}

// A store with one annotation already taken and a folder the user may only
// view.
class NotesImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{{u"annotations"_s, QJsonArray{note(u"old"_s)}},
                                   {u"annotationsSeen"_s, QJsonArray{u"old"_s, u"deleted"_s}}};
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData(sections));
        m_store->setEditGate([](const QString &folderId) -> std::optional<QString> {
            return folderId == u"shared"_s ? std::optional<QString>(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QStringList annotationIds() const
    {
        QStringList ids;
        for (const QJsonValue &n : data().value(u"annotations"_s).toArray())
            ids.append(n.toObject().value(u"id"_s).toString());
        return ids;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(NotesImportTest, AddsOnlyNewNotesWithOneEntry)
{
    QJsonObject filedShared = note(u"in-shared"_s);
    filedShared.insert(u"marfoldId"_s, u"shared"_s);
    struct Row
    {
        const char *name;
        QList<QJsonObject> notes;
        QSet<QString> seen;
        qsizetype added;
        QString summary;
    };
    const std::vector<Row> rows{
        {"one note, twice in the file", {note(u"a"_s), note(u"a"_s)}, {}, 1, u"1 note from the toolbar"_s},
        {"known, seen, on disk, or view-only",
         {note(u"old"_s), note(u"deleted"_s), note(u"a"_s), note(u"disk"_s), filedShared},
         {u"disk"_s},
         0,
         {}},
        {"two new", {note(u"b"_s), note(u"c"_s), note(u"a"_s)}, {}, 2, u"2 notes from the toolbar"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype entries = data().value(u"audit"_s).toArray().size();
        EXPECT_EQ(importToolbarNotes(*m_store, row.notes, row.seen), row.added);
        const QJsonArray audit = data().value(u"audit"_s).toArray();
        EXPECT_EQ(audit.size(), entries + (row.added ? 1 : 0));
        if (row.added) {
            EXPECT_EQ(audit.first().toObject().value(u"summary"_s), QJsonValue(row.summary));
            EXPECT_EQ(audit.first().toObject().value(u"actor"_s), QJsonValue(u"ai"_s));
        }
    }
    EXPECT_EQ(annotationIds(), (QStringList{u"old"_s, u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(data().value(u"annotations"_s).toArray().at(1), QJsonValue(note(u"a"_s)));
}

TEST_F(NotesImportTest, NotesTakenLongAgoAreNeverTakenAgain)
{
    QList<QJsonObject> first{note(u"first"_s)};
    ASSERT_EQ(importToolbarNotes(*m_store, first, {}), 1);
    QList<QJsonObject> many;
    for (int i = 0; i < 600; ++i)
        many.append(note(u"n"_s + QString::number(i)));
    ASSERT_EQ(importToolbarNotes(*m_store, many, {}), 600);

    const QJsonArray seen = data().value(u"annotationsSeen"_s).toArray();
    ASSERT_EQ(seen.size(), 500);
    EXPECT_EQ(seen.first(), QJsonValue(u"n100"_s));
    EXPECT_EQ(seen.last(), QJsonValue(u"n599"_s));

    // The user deletes the first note; the toolbar still has it in its file.
    m_store->change([](QJsonObject &tree) {
        QJsonObject d = tree.value(u"data"_s).toObject();
        QJsonArray annotations = d.value(u"annotations"_s).toArray();
        annotations.removeAt(1);
        d.insert(u"annotations"_s, annotations);
        tree.insert(u"data"_s, d);
    });
    EXPECT_EQ(importToolbarNotes(*m_store, first, {}), 0);
    EXPECT_FALSE(annotationIds().contains(u"first"_s));
}

TEST(InboxReadTest, ReadsTakenIdsFromDiskOnlyWhenTheyMatter)
{
    QTemporaryDir dir;
    const QString inbox = dir.filePath(u"inbox.json"_s);
    const QString state = dir.filePath(u"state.json"_s);
    QFile in(inbox);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(inboxText({note(u"a"_s), note(u"b"_s)}));
    in.close();
    QFile st(state);
    ASSERT_TRUE(st.open(QIODevice::WriteOnly));
    st.write(R"({"data":{"annotationsSeen":["a"],"annotationsImported":["z"]}})");
    st.close();
    const DataVault vault;

    struct Row
    {
        const char *name;
        QString stateFile;
        QSet<QString> annotations;
        bool hook;
        QSet<QString> seen;
    };
    const std::vector<Row> rows{
        {"unknown notes", state, {u"a"_s}, false, {u"a"_s, u"z"_s}},
        {"all known, no hook", state, {u"a"_s, u"b"_s}, false, {}},
        {"all known, hook set", state, {u"a"_s, u"b"_s}, true, {u"a"_s, u"z"_s}},
        {"unreadable state", dir.filePath(u"missing.json"_s), {}, true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const InboxRead read = readInbox(inbox, row.stateFile, row.annotations, row.hook, vault);
        EXPECT_EQ(read.notes.size(), 2);
        EXPECT_EQ(read.seen, row.seen);
    }
    EXPECT_TRUE(readInbox(dir.filePath(u"none.json"_s), state, {}, true, vault).notes.isEmpty());
}

// An inbox over a real data folder, with a short debounce.
class NotesInboxTest : public ::testing::Test
{
protected:
    void SetUp() override { m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData({})); }

    void writeInbox(const QList<QJsonObject> &notes)
    {
        QFile file(m_dir.filePath(u"inbox.json"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(inboxText(notes));
    }

    static NotesInbox::Options quick()
    {
        NotesInbox::Options options;
        options.debounceMs = 20;
        return options;
    }

    qsizetype annotations() const { return m_store->data().value(u"annotations"_s).toArray().size(); }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(NotesInboxTest, ImportsAtStartAndRemovesNotesOnceTheSavedStateListsThem)
{
    writeInbox({note(u"a"_s), note(u"b"_s)});
    QList<QSet<QString>> removals;
    int upkeeps = 0;
    NotesInbox::Options options = quick();
    options.removeSeenNotes = [&](const QSet<QString> &ids) { removals.append(ids); };
    options.upkeep = [&](Store &) { ++upkeeps; };
    NotesInbox inbox(*m_store, options);
    inbox.start();
    inbox.start();
    ASSERT_TRUE(waitUntil([&] { return inbox.arrived() == 2; }));
    EXPECT_EQ(annotations(), 2);
    // The save rewrites the state file in the watched folder, which brings
    // the pass that finds the notes recorded on disk.
    ASSERT_TRUE(waitUntil([&] { return !removals.isEmpty(); }));
    EXPECT_EQ(removals.first(), (QSet<QString>{u"a"_s, u"b"_s}));
    EXPECT_EQ(upkeeps, 2); // at start and after the import
    EXPECT_EQ(annotations(), 2);

    inbox.stop();
    writeInbox({note(u"c"_s)});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(annotations(), 2);
}

TEST_F(NotesInboxTest, WithoutRemovalHookNotesStayButAreNotTakenTwice)
{
    writeInbox({note(u"a"_s)});
    NotesInbox inbox(*m_store, quick());
    int passes = 0;
    QObject::connect(&inbox, &NotesInbox::passFinished, [&] { ++passes; });
    inbox.check();
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }));
    inbox.refreshRequested();
    ASSERT_TRUE(waitUntil([&] { return passes == 2; }));
    EXPECT_EQ(annotations(), 1);
    EXPECT_EQ(inbox.arrived(), 1);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"inbox.json"_s)));
}

TEST_F(NotesInboxTest, RequestsDuringAPassBringExactlyOneMorePass)
{
    writeInbox({note(u"a"_s)});
    NotesInbox inbox(*m_store, quick());
    QList<qsizetype> passes;
    QObject::connect(&inbox, &NotesInbox::passFinished, [&](qsizetype imported) { passes.append(imported); });
    inbox.check();
    inbox.check();
    inbox.refreshRequested();
    ASSERT_TRUE(waitUntil([&] { return passes.size() == 2; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(passes, (QList<qsizetype>{1, 0}));
}

} // namespace
} // namespace vuvodozu
