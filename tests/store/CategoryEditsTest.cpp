#include "store/CategoryEdits.h"

#include "store/Store.h"
#include "store/StoredDate.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

// Two tasks on "finance" (one in a shared folder), one on "trip", which the
// stored list lacks, and two folders.
const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "personal", "taskIds": ["t1"]},
    {"id": "m-shared", "name": "Club", "category": "housing", "taskIds": ["t3"]},
    {"id": "m-bare", "name": "", "category": "housing", "taskIds": []}
  ],
  "tasks": [
    {"id": "t1", "title": "Pay rent", "category": "finance", "status": "todo"},
    {"id": "t2", "title": "Book train", "category": "trip", "status": "todo"},
    {"id": "t3", "title": "Club fees", "category": "finance", "status": "todo", "marfoldId": "m-shared"}
  ]
})";

class CategoryEditsTest : public ::testing::Test
{
public:
    // Settings "categories" as JSON text; none leaves the key out.
    void open(const std::optional<QByteArray> &categories = std::nullopt, const char *sections = kSections)
    {
        QJsonObject tree = test::documentWithData(test::parseObject(sections));
        if (categories)
            tree.insert(u"settings"_s, QJsonObject{{u"categories"_s, test::parseJson(*categories)}});
        m_store.reset();
        m_store = test::openStoreOn(m_dir.filePath(u"acct%1/state.json"_s.arg(++m_opened)), tree, [] { return kNow; });
        installCategoryEditsUndo(*m_store);
    }

    void makeSharedFolderViewOnly()
    {
        m_store->setEditGate([](const QString &folder) -> std::optional<QString> {
            return folder == u"m-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonObject newest() const { return audit().first().toObject(); }
    QJsonObject settings() const { return m_store->settings(); }
    QJsonValue stored() const
    {
        return settings().contains(u"categories"_s) ? settings().value(u"categories"_s) : QJsonValue(QJsonValue::Null);
    }
    // What an undo must restore: everything but the change log.
    QJsonObject state() const
    {
        QJsonObject d = data();
        d.remove(u"audit"_s);
        return QJsonObject{{u"data"_s, d}, {u"settings"_s, settings()}};
    }
    QStringList storedIds() const
    {
        QStringList ids;
        for (const QJsonValue &entry : stored().toArray())
            ids.append(entry.toObject().value(u"id"_s).toString());
        return ids;
    }
    QJsonObject storedEntry(const QString &id) const
    {
        for (const QJsonValue &entry : stored().toArray()) {
            if (entry.toObject().value(u"id"_s) == QJsonValue(id))
                return entry.toObject();
        }
        return {};
    }
    QJsonValue taskCategory(const QString &id) const
    {
        return m_store->currentRecord(u"tasks", id).value_or(QJsonObject()).value(u"category"_s);
    }
    void setTaskCategory(const QString &id, const QString &category)
    {
        m_store->change([id, category](QJsonObject &tree) {
            QJsonObject d = tree.value(u"data"_s).toObject();
            QJsonArray tasks = d.value(u"tasks"_s).toArray();
            for (qsizetype i = 0; i < tasks.size(); ++i) {
                QJsonObject task = tasks.at(i).toObject();
                if (task.value(u"id"_s) == QJsonValue(id)) {
                    task.insert(u"category"_s, category);
                    tasks.replace(i, task);
                }
            }
            d.insert(u"tasks"_s, tasks);
            tree.insert(u"data"_s, d);
        });
    }
    void removeTask(const QString &id)
    {
        m_store->change([id](QJsonObject &tree) {
            QJsonObject d = tree.value(u"data"_s).toObject();
            QJsonArray kept;
            for (const QJsonValue &task : d.value(u"tasks"_s).toArray()) {
                if (task.toObject().value(u"id"_s) != QJsonValue(id))
                    kept.append(task);
            }
            d.insert(u"tasks"_s, kept);
            tree.insert(u"data"_s, d);
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    int m_opened = 0;
};

// The count a delete answered; nothing when it was refused in any way.
std::optional<qsizetype> moved(const std::expected<std::optional<qsizetype>, QString> &answer)
{
    return answer ? *answer : std::nullopt;
}

const QStringList kBuiltInIds{u"housing"_s,   u"authorities"_s, u"finance"_s,
                              u"education"_s, u"logistics"_s,   u"personal"_s};

// ---- Each edit, its entry, its undo and its redo ---------------------------------------

struct EditRow
{
    const char *name;
    std::function<bool(Store &)> edit;
    QString summary;
    std::optional<QString> target;
    QStringList ids;          // the stored ids afterwards, in order
    QString entryId;          // one stored entry to look at
    const char *entry;        // ... and what it holds
};

TEST_F(CategoryEditsTest, eachEditStoresTheListLogsOneEntryAndUndoAndRedoRoundTrip)
{
    const QStringList storedAfterFirstEdit = kBuiltInIds + QStringList{u"trip"_s};
    const std::vector<EditRow> rows{
        {"add without colour takes the palette colour at the count of visible ones",
         [](Store &s) { return addCategory(s, u"  Garden  "_s).has_value(); }, u"Added category: Garden"_s, u"garden"_s,
         storedAfterFirstEdit + QStringList{u"garden"_s}, u"garden"_s,
         R"({"id": "garden", "name": "Garden", "color": "red", "symbol": "tag", "order": 7})"},
        {"add with colour and symbol normalises the colour",
         [](Store &s) { return addCategory(s, u"Škola"_s, u" Teal "_s, u"book"_s).has_value(); },
         u"Added category: Škola"_s, u"skola"_s, storedAfterFirstEdit + QStringList{u"skola"_s}, u"skola"_s,
         R"({"id": "skola", "name": "Škola", "color": "teal", "symbol": "book", "order": 7})"},
        {"rename", [](Store &s) { return renameCategory(s, u"finance"_s, u" Money "_s); },
         u"Renamed category: Finance → Money"_s, u"finance"_s, storedAfterFirstEdit, u"finance"_s,
         R"({"id": "finance", "name": "Money", "color": "green", "symbol": "creditcard", "order": 2})"},
        {"recolour", [](Store &s) { return recolorCategory(s, u"housing"_s, u"3399ff"_s); },
         u"Recoloured category: Housing"_s, u"housing"_s, storedAfterFirstEdit, u"housing"_s,
         R"({"id": "housing", "name": "Housing", "color": "#3399FF", "symbol": "house", "order": 0})"},
        {"symbol", [](Store &s) { return setCategorySymbol(s, u"personal"_s, u"heart"_s); },
         u"Changed symbol of category: Personal"_s, u"personal"_s, storedAfterFirstEdit, u"personal"_s,
         R"({"id": "personal", "name": "Personal", "color": "purple", "symbol": "heart", "order": 5})"},
        {"reorder puts the named ones first",
         [](Store &s) { return reorderCategories(s, {u"trip"_s, u"nope"_s, u"housing"_s, u"trip"_s}); },
         u"Reordered categories"_s, std::nullopt,
         {u"trip"_s, u"housing"_s, u"authorities"_s, u"finance"_s, u"education"_s, u"logistics"_s, u"personal"_s},
         u"trip"_s, R"({"id": "trip", "name": "Trip", "color": "gray", "symbol": "tag", "order": 0})"},
        {"move places the moved ones where the destination pointed",
         [](Store &s) { return moveCategories(s, {1, 0, 1, 99}, 4); }, u"Reordered categories"_s, std::nullopt,
         {u"finance"_s, u"education"_s, u"housing"_s, u"authorities"_s, u"logistics"_s, u"personal"_s, u"trip"_s},
         u"authorities"_s,
         R"({"id": "authorities", "name": "Paperwork", "color": "orange", "symbol": "doc.text", "order": 3})"},
        {"delete hides the category and moves its items",
         [](Store &s) { return moved(deleteCategory(s, u"finance"_s, u"personal"_s)) == std::optional<qsizetype>(2); },
         u"Deleted category: Finance → Personal"_s, u"finance"_s, storedAfterFirstEdit, u"finance"_s,
         R"({"id": "finance", "name": "Finance", "color": "green", "symbol": "creditcard", "order": 2,
             "hidden": true})"},
    };
    for (const EditRow &row : rows) {
        SCOPED_TRACE(row.name);
        open();
        const QJsonObject before = state();

        ASSERT_TRUE(row.edit(*m_store));
        const QJsonObject after = state();
        EXPECT_EQ(storedIds(), row.ids);
        EXPECT_EQ(storedEntry(row.entryId), test::parseObject(row.entry));
        ASSERT_EQ(audit().size(), 1);
        const QJsonObject entry = newest();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(row.summary));
        EXPECT_EQ(entry.value(u"menuUndo"_s), QJsonValue(QJsonValue::Undefined));
        if (row.target)
            EXPECT_EQ(entry.value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, u"category"_s}, {u"id"_s, *row.target}}));
        else
            EXPECT_FALSE(entry.contains(u"target"_s));
        const QJsonObject record = entry.value(u"undo"_s).toObject();
        EXPECT_EQ(record.value(u"before"_s), QJsonValue(QJsonValue::Null)); // the list was absent
        EXPECT_EQ(record.value(u"after"_s), stored());

        // Undo removes the list again and puts the items back.
        EXPECT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Undid: "_s + row.summary));
        EXPECT_EQ(audit().at(1).toObject().value(u"undoneAt"_s), QJsonValue(storedDateTimeText(kNow)));
        EXPECT_FALSE(audit().at(1).toObject().contains(u"undo"_s));

        // Redo applies the same record and can be undone again.
        const std::optional<EntryTarget> target = EntryTarget::of(entry);
        EXPECT_EQ(redoCategoryEdit(*m_store, record, row.summary, target), std::nullopt);
        EXPECT_EQ(state(), after);
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Redid: "_s + row.summary));
        EXPECT_EQ(newest().value(u"undo"_s), QJsonValue(record));
        EXPECT_EQ(EntryTarget::of(newest()), target);
        EXPECT_EQ(m_store->undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(state(), before);
    }
}

TEST_F(CategoryEditsTest, deleteRecordsEveryMovedItemAndUndoPutsThemBack)
{
    open();
    ASSERT_EQ(moved(deleteCategory(*m_store, u"finance"_s, u"personal"_s)), std::optional<qsizetype>(2));
    EXPECT_EQ(taskCategory(u"t1"_s), QJsonValue(u"personal"_s));
    EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"items"_s), test::parseJson(R"([
        {"list": "tasks", "id": "t1", "before": "finance", "after": "personal"},
        {"list": "tasks", "id": "t3", "before": "finance", "after": "personal"}])"));
}

// ---- Edits that change nothing -----------------------------------------------------------

struct NoChangeRow
{
    const char *name;
    std::function<bool(Store &)> changed;
};

TEST_F(CategoryEditsTest, editsThatChangeNothingRecordNothing)
{
    const QByteArray list = R"([{"id": "housing", "name": "Housing", "color": "blue", "symbol": "house", "order": 0},
        {"id": "garden", "name": "Garden", "color": "green", "symbol": "leaf", "order": 1, "hidden": true}])";
    const std::vector<NoChangeRow> rows{
        {"blank name", [](Store &s) { return addCategory(s, u" \n "_s).has_value(); }},
        {"rename to the same name", [](Store &s) { return renameCategory(s, u"housing"_s, u" Housing"_s); }},
        {"rename to blank", [](Store &s) { return renameCategory(s, u"housing"_s, u"  "_s); }},
        {"rename an unknown id", [](Store &s) { return renameCategory(s, u"nope"_s, u"Nope"_s); }},
        {"recolour to the same colour", [](Store &s) { return recolorCategory(s, u"housing"_s, u" BLUE "_s); }},
        {"recolour to no colour", [](Store &s) { return recolorCategory(s, u"housing"_s, u"sky"_s); }},
        {"empty symbol", [](Store &s) { return setCategorySymbol(s, u"housing"_s, QString()); }},
        {"same symbol", [](Store &s) { return setCategorySymbol(s, u"housing"_s, u"house"_s); }},
        {"reorder into the current order", [](Store &s) { return reorderCategories(s, {u"housing"_s}); }},
        {"move only offsets past the end", [](Store &s) { return moveCategories(s, {40, -1}, 0); }},
        {"delete into itself", [](Store &s) { return moved(deleteCategory(s, u"housing"_s, u"housing"_s)) != std::nullopt; }},
        {"delete other", [](Store &s) { return moved(deleteCategory(s, u"other"_s, u"housing"_s)) != std::nullopt; }},
        {"delete into other", [](Store &s) { return moved(deleteCategory(s, u"housing"_s, u"other"_s)) != std::nullopt; }},
        {"delete into blank", [](Store &s) { return moved(deleteCategory(s, u"housing"_s, u" "_s)) != std::nullopt; }},
        {"delete into a hidden one",
         [](Store &s) { return moved(deleteCategory(s, u"housing"_s, u"garden"_s)) != std::nullopt; }},
        {"delete an unknown id nobody uses",
         [](Store &s) { return moved(deleteCategory(s, u"nope"_s, u"housing"_s)) != std::nullopt; }},
    };
    for (const NoChangeRow &row : rows) {
        SCOPED_TRACE(row.name);
        open(list);
        const QJsonObject before = m_store->raw();
        EXPECT_FALSE(row.changed(*m_store));
        EXPECT_EQ(m_store->raw(), before);
    }
}

TEST_F(CategoryEditsTest, movingIntoTheCurrentPlaceRecordsNothing)
{
    open();
    ASSERT_TRUE(moveCategories(*m_store, {6}, 0)); // "trip" first
    const QJsonObject before = m_store->raw();
    EXPECT_FALSE(moveCategories(*m_store, {0}, 1));
    EXPECT_FALSE(moveCategories(*m_store, {2, 3}, 2));
    EXPECT_FALSE(moveCategories(*m_store, {5, 6}, 7));
    EXPECT_EQ(m_store->raw(), before);
}

TEST_F(CategoryEditsTest, addingAnExistingVisibleNameAnswersItsIdAndAHiddenNameMakesANewOne)
{
    open(R"([{"id": "garden", "name": "Garden", "color": "green", "symbol": "leaf", "order": 0, "hidden": true}])");
    const QJsonObject before = m_store->raw();
    EXPECT_EQ(addCategory(*m_store, u"fínANCE"_s), std::optional(u"finance"_s));
    EXPECT_EQ(m_store->raw(), before);

    EXPECT_EQ(addCategory(*m_store, u"Garden"_s), std::optional(u"garden-2"_s));
    EXPECT_EQ(storedEntry(u"garden"_s).value(u"hidden"_s), QJsonValue(true));
}

struct PaletteRow
{
    const char *name;
    const char *list;
    const char *sections;
    std::optional<QString> symbol;
    const char *color;
    const char *symbolStored;
};

TEST_F(CategoryEditsTest, aNewCategoryTakesTheFirstFreePaletteColour)
{
    const char *kTripOnly = R"({"tasks": [{"id": "t2", "title": "T", "category": "trip", "status": "todo"}]})";
    const char *everyBuiltInHidden = R"([
        {"id": "housing", "hidden": true}, {"id": "authorities", "hidden": true}, {"id": "finance", "hidden": true},
        {"id": "education", "hidden": true}, {"id": "logistics", "hidden": true}, {"id": "personal", "hidden": true}])";
    const std::vector<PaletteRow> rows{
        {"nothing visible", everyBuiltInHidden, "{}", std::nullopt, "red", "tag"},
        {"gray is the one left beside the built-ins", "[]", "{}", u""_s, "gray", "tag"},
        {"all seven in use among eight", R"([{"id": "extra", "color": "BLUE"}])", kTripOnly, u"  "_s, "orange", "  "},
    };
    for (const PaletteRow &row : rows) {
        SCOPED_TRACE(row.name);
        open(QByteArray(row.list), row.sections);
        const auto id = addCategory(*m_store, u"New"_s, std::nullopt, row.symbol);
        ASSERT_EQ(id, std::optional(u"new"_s));
        EXPECT_EQ(storedEntry(u"new"_s).value(u"color"_s), QJsonValue(QString::fromUtf8(row.color)));
        EXPECT_EQ(storedEntry(u"new"_s).value(u"symbol"_s), QJsonValue(QString::fromUtf8(row.symbolStored)));
    }
}

TEST_F(CategoryEditsTest, deletingAnUnusedVisibleCategoryStillHidesItAndAnswersZero)
{
    open();
    EXPECT_EQ(moved(deleteCategory(*m_store, u"education"_s, u"housing"_s)), std::optional<qsizetype>(0));
    EXPECT_EQ(storedEntry(u"education"_s).value(u"hidden"_s), QJsonValue(true));
    EXPECT_FALSE(newest().value(u"undo"_s).toObject().contains(u"items"_s));
}

// ---- Undo and redo refused ------------------------------------------------------------

struct RefusalRow
{
    const char *name;
    std::function<void(CategoryEditsTest &)> meanwhile;
    QString sentence;
};

TEST_F(CategoryEditsTest, undoRefusesWhenTheListOrAMovedItemChangedSince)
{
    const std::vector<RefusalRow> rows{
        {"another category edit",
         [](CategoryEditsTest &t) { ASSERT_TRUE(renameCategory(*t.m_store, u"housing"_s, u"Home"_s)); },
         u"The categories were changed again since. Undoing would overwrite that."_s},
        {"a moved item recategorised by hand", [](CategoryEditsTest &t) { t.setTaskCategory(u"t1"_s, u"housing"_s); },
         u"Some of the moved items were recategorised since. Undoing would overwrite that."_s},
    };
    for (const RefusalRow &row : rows) {
        SCOPED_TRACE(row.name);
        open();
        ASSERT_TRUE(moved(deleteCategory(*m_store, u"finance"_s, u"personal"_s)));
        const QString entryId = newest().value(u"id"_s).toString();
        row.meanwhile(*this);
        const QJsonObject before = m_store->raw();

        EXPECT_EQ(m_store->undoAuditEntry(entryId), std::optional(row.sentence));
        EXPECT_EQ(undoCategoryEntry(*m_store, entryId), std::optional(row.sentence));
        EXPECT_EQ(m_store->raw(), before);
    }
}

TEST_F(CategoryEditsTest, redoRefusesWhenTheListOrAMovedItemChangedSinceTheUndo)
{
    const std::vector<RefusalRow> rows{
        {"another category edit",
         [](CategoryEditsTest &t) { ASSERT_TRUE(renameCategory(*t.m_store, u"housing"_s, u"Home"_s)); },
         u"The categories were changed again since. Redoing would overwrite that."_s},
        {"a moved item recategorised by hand", [](CategoryEditsTest &t) { t.setTaskCategory(u"t3"_s, u"housing"_s); },
         u"Some of the moved items were recategorised since. Redoing would overwrite that."_s},
    };
    for (const RefusalRow &row : rows) {
        SCOPED_TRACE(row.name);
        open(R"([{"id": "finance", "name": "Finance"}])");
        ASSERT_TRUE(moved(deleteCategory(*m_store, u"finance"_s, u"personal"_s)));
        const QJsonObject entry = newest();
        ASSERT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        row.meanwhile(*this);
        const QJsonObject before = m_store->raw();

        EXPECT_EQ(redoCategoryEdit(*m_store, entry.value(u"undo"_s).toObject(), u"Deleted category"_s,
                                   EntryTarget::of(entry)),
                  std::optional(row.sentence));
        EXPECT_EQ(m_store->raw(), before);
    }
}

TEST_F(CategoryEditsTest, undoPassesOverAMovedItemThatIsGoneAndRestoresTheRest)
{
    open();
    ASSERT_TRUE(moved(deleteCategory(*m_store, u"finance"_s, u"personal"_s)));
    const QString entryId = newest().value(u"id"_s).toString();
    removeTask(u"t1"_s);

    EXPECT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
    EXPECT_EQ(taskCategory(u"t3"_s), QJsonValue(u"finance"_s));
    EXPECT_EQ(stored(), QJsonValue(QJsonValue::Null));
}

TEST_F(CategoryEditsTest, anEntryIsUndoneOnlyOnce)
{
    open();
    ASSERT_TRUE(renameCategory(*m_store, u"finance"_s, u"Money"_s));
    const QString entryId = newest().value(u"id"_s).toString();
    ASSERT_EQ(undoCategoryEntry(*m_store, entryId), std::nullopt);

    EXPECT_EQ(undoCategoryEntry(*m_store, entryId), std::optional(u"That entry is gone."_s));
    EXPECT_EQ(undoCategoryEntry(*m_store, u"log-missing"_s), std::optional(u"That entry is gone."_s));
    const QJsonObject undone = audit().at(1).toObject();
    EXPECT_EQ(categoryUndoProblem(*m_store, undone), std::optional(Store::UndoDecision::refused(u"Already undone."_s)));
    EXPECT_EQ(m_store->undoRefusal(undone), Store::UndoDecision::refused(u"Already undone."_s));
}

TEST_F(CategoryEditsTest, aRecordThatIsNotACategoryRecordCannotBePutBack)
{
    open();
    const std::vector<std::pair<const char *, const char *>> rows{
        {"no before", R"({"how": "categories", "after": null})"},
        {"no after", R"({"how": "categories", "before": null})"},
        {"another kind", R"({"how": "field", "before": null, "after": null})"},
    };
    for (const auto &[name, record] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(categoryUndoRefusal(test::parseObject(record), false, settings(), data()),
                  std::optional(u"Nothing was recorded to put back."_s));
        EXPECT_EQ(redoCategoryEdit(*m_store, test::parseObject(record), u"x"_s, std::nullopt),
                  std::optional(u"Nothing was recorded to put back."_s));
    }
}

TEST_F(CategoryEditsTest, storedValuesCompareByValue)
{
    const std::vector<std::tuple<const char *, QJsonValue, QJsonValue, bool>> rows{
        {"absent and null", QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null), true},
        {"null and a list", QJsonValue(QJsonValue::Null), QJsonArray(), false},
        {"whole number and the same double", QJsonValue(qint64(2)), QJsonValue(2.0), true},
        {"objects in another key order", test::parseJson(R"({"a": 1, "b": [1, 2]})"),
         test::parseJson(R"({"b": [1.0, 2], "a": 1})"), true},
        {"a null member is not a missing one", test::parseJson(R"({"a": null})"), test::parseJson("{}"), false},
        {"texts exactly", QJsonValue(u"Blue"_s), QJsonValue(u"blue"_s), false},
    };
    for (const auto &[name, a, b, same] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sameStoredValue(a, b), same);
    }
}

// ---- Folders, the edit gate and the live copy -------------------------------------------

TEST_F(CategoryEditsTest, aFolderCategoryIsAFieldChangeTheStoreCanUndo)
{
    open();
    const QJsonObject before = state();
    ASSERT_EQ(setMarfoldCategory(*m_store, u"m-home"_s, u"finance"_s), (std::expected<bool, QString>(true)));
    EXPECT_EQ(m_store->currentRecord(u"vuvodozu", u"m-home").value().value(u"category"_s), QJsonValue(u"finance"_s));
    const QJsonObject entry = newest();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Home: category Finance"_s));
    EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "marfold", "id": "m-home"})"));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s), test::parseJson(R"({"category": "personal"})"));

    EXPECT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(state(), before);
}

TEST_F(CategoryEditsTest, folderCategoryCases)
{
    struct Row
    {
        const char *name;
        QString folder;
        QString category;
        bool changed;
        QString summary;
    };
    const std::vector<Row> rows{
        {"other becomes personal", u"m-shared"_s, u"other"_s, true, u"Club: category Personal"_s},
        {"a folder without a name", u"m-bare"_s, u"trip"_s, true, u"Folder: category Trip"_s},
        {"the same category", u"m-home"_s, u"personal"_s, false, {}},
        {"an unknown folder", u"m-none"_s, u"finance"_s, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        open();
        const QJsonObject before = m_store->raw();
        EXPECT_EQ(setMarfoldCategory(*m_store, row.folder, row.category), (std::expected<bool, QString>(row.changed)));
        if (row.changed)
            EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(row.summary));
        else
            EXPECT_EQ(m_store->raw(), before);
    }
}

TEST_F(CategoryEditsTest, aViewOnlyFolderBlocksWhatWouldChangeItsRecords)
{
    open();
    makeSharedFolderViewOnly();
    const QJsonObject before = m_store->raw();
    const auto refused = deleteCategory(*m_store, u"finance"_s, u"personal"_s);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), Store::kViewOnlyRefusal);
    EXPECT_EQ(setMarfoldCategory(*m_store, u"m-shared"_s, u"finance"_s),
              (std::expected<bool, QString>(std::unexpected(Store::kViewOnlyRefusal))));
    EXPECT_EQ(m_store->raw(), before);

    // A category no shared item uses can still go.
    EXPECT_EQ(moved(deleteCategory(*m_store, u"trip"_s, u"personal"_s)), std::optional<qsizetype>(1));
}

TEST_F(CategoryEditsTest, undoOfADeleteIsRefusedOnceAMovedItemLiesInAViewOnlyFolder)
{
    open();
    ASSERT_TRUE(moved(deleteCategory(*m_store, u"finance"_s, u"personal"_s)));
    const QString entryId = newest().value(u"id"_s).toString();
    makeSharedFolderViewOnly();
    const QJsonObject before = m_store->raw();

    EXPECT_EQ(m_store->undoAuditEntry(entryId), std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(m_store->raw(), before);
}

TEST_F(CategoryEditsTest, theLiveCopyFollowsEveryKeptChange)
{
    open();
    ASSERT_TRUE(renameCategory(*m_store, u"finance"_s, u"Money"_s));
    EXPECT_EQ(CategoryLive::shared().snapshot().name(u"finance"_s), u"Money"_s);

    ASSERT_EQ(m_store->undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(CategoryLive::shared().snapshot().name(u"finance"_s), u"Finance"_s);
}

TEST_F(CategoryEditsTest, editDataAndSettingsHandsBothObjectsAndWritesThemBack)
{
    QJsonObject tree{{u"data"_s, 3}};
    editDataAndSettings(tree, [](QJsonObject &d, QJsonObject &s) {
        EXPECT_TRUE(d.isEmpty());
        EXPECT_TRUE(s.isEmpty());
        d.insert(u"tasks"_s, QJsonArray());
        s.insert(u"categories"_s, QJsonArray());
    });
    EXPECT_EQ(tree, test::parseObject(R"({"data": {"tasks": []}, "settings": {"categories": []}})"));
}

} // namespace
} // namespace vuvodozu
