#include "store/WorkTask.h"
#include "support/TestSupport.h"

#include "store/JsonRead.h"

#include <QJsonDocument>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

QJsonObject minimalTask()
{
    return parseObject(R"({"id": "t1", "title": "Call the bank", "category": "money", "status": "todo"})");
}

// The minimal task with one key replaced ("" removes the key).
QJsonObject taskWith(const QString &key, const char *json)
{
    QJsonObject task = minimalTask();
    if (QByteArray(json).isEmpty())
        task.remove(key);
    else
        task.insert(key, parseJson(json));
    return task;
}

WorkTask readTask(const QJsonObject &object)
{
    const auto task = readRecord<WorkTask>(object);
    EXPECT_TRUE(task.has_value()) << task.error().message().toStdString();
    return task.value_or(WorkTask{});
}

QStringList stepIds(const WorkTask &task)
{
    QStringList ids;
    for (const TaskStep &step : task.steps.value_or(QList<TaskStep>{}))
        ids.append(step.id);
    return ids;
}

TEST(WorkTaskDocument, aTaskWithEveryKeyIsWrittenBackAsStored)
{
    const QJsonObject stored = parseObject(test::readFixture(u"task-full.json"_s));
    const WorkTask task = readTask(stored);

    EXPECT_EQ(task.toJson(), stored);
    EXPECT_EQ(readTask(task.toJson()), task);
    EXPECT_EQ(task.status, TaskStatus::inProgress);
    EXPECT_EQ(task.priority, Priority::high);
}

TEST(WorkTaskDocument, aMinimalTaskWritesOnlyItsFourRequiredKeys)
{
    EXPECT_EQ(readTask(minimalTask()).toJson(), minimalTask());
}

struct FailCase
{
    const char *name;
    const char *key;
    const char *json; // "" removes the key
    const char *path;
};

TEST(WorkTaskReading, failsOnMissingRequiredKeysAndWrongTypesOfStrictKeys)
{
    const std::vector<FailCase> cases{
        {"missing id", "id", "", "id"},
        {"missing title", "title", "", "title"},
        {"title number", "title", "5", "title"},
        {"missing category", "category", "", "category"},
        {"missing status", "status", "", "status"},
        {"status number", "status", "3", "status"},
        {"status null", "status", "null", "status"},
        {"description number", "description", "1", "description"},
        {"hard deadline text", "hardDeadline", R"("yes")", "hardDeadline"},
        {"blocker number", "blockedBy", R"(["t2", 7])", "blockedBy[1]"},
        {"link without url", "links", R"([{"label": "Site", "url": "https://a.cz"}, {"label": "Form"}])", "links[1].url"},
        {"link kind number", "links", R"([{"label": "Site", "url": "https://a.cz", "kind": 1}])", "links[0].kind"},
        {"links object", "links", R"({"label": "Site"})", "links"},
        {"source without label", "sources", R"([{"id": "s", "kind": "mail"}])", "sources[0].label"},
        {"priority number", "priority", "3", "priority"},
        {"event id bool", "eventId", "true", "eventId"},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto task = readRecord<WorkTask>(taskWith(QString::fromUtf8(c.key), c.json));
        ASSERT_FALSE(task.has_value());
        EXPECT_EQ(task.error().path(), QString::fromUtf8(c.path));
    }
}

TEST(WorkTaskReading, aValueThatIsNoObjectFails)
{
    for (const char *json : {"null", "[]", R"("task")", "1"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(readRecord<WorkTask>(parseJson(json)).has_value());
    }
}

struct TolerantCase
{
    const char *name;
    const char *key;
    const char *json;
};

TEST(WorkTaskReading, unreadableLaterKeysAreAbsentAndTheTaskStillReads)
{
    const std::vector<TolerantCase> cases{
        {"planned length as text", "scheduledMinutes", R"("30")"},
        {"planned length fraction", "scheduledMinutes", "30.5"},
        {"assignees as text", "assignees", R"("Jana")"},
        {"steps as object", "steps", R"({"title": "Call"})"},
        {"attachments as number", "attachments", "4"},
        {"recurrence as text", "recurrence", R"("weekly")"},
        {"moved from without source", "movedFrom", R"({"list": "Errands"})"},
        {"answer use as number", "answerProcessed", "5"},
        {"reminder link null", "appleRef", "null"},
        {"merged refs as text", "mergedRefs", R"("loc-1")"},
        {"accepted types with a number", "acceptedTypes", R"(["com.adobe.pdf", 1])"},
        {"bundle as number", "fromBundle", "7"},
        {"available as text", "available", R"("yes")"},
        {"start as number", "startAt", "20240101"},
        {"mirror null", "mirror", "null"},
    };
    for (const TolerantCase &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkTask task = readTask(taskWith(QString::fromUtf8(c.key), c.json));
        EXPECT_EQ(task.toJson(), minimalTask());
    }
}

TEST(WorkTaskReading, aReminderLinkThatIsNoObjectReadsWithEveryIdAbsent)
{
    const WorkTask task = readTask(taskWith(u"appleRef"_s, R"("rem-1")"));
    EXPECT_EQ(task.appleRef, AppleRef{});
    EXPECT_EQ(task.toJson().value("appleRef"_L1), QJsonValue(QJsonObject{}));
}

struct StatusCase
{
    const char *raw;
    TaskStatus status;
};

TEST(WorkTaskReading, statusTextsAreMatchedExactlyAndUnknownOnesAreToDo)
{
    const std::vector<StatusCase> cases{
        {"todo", TaskStatus::todo},         {"waiting", TaskStatus::waiting},
        {"done", TaskStatus::done},         {"cancelled", TaskStatus::cancelled},
        {"in_progress", TaskStatus::inProgress}, {"paused", TaskStatus::todo},
        {"inProgress", TaskStatus::todo},   {"Done", TaskStatus::todo},
        {"", TaskStatus::todo},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(readTask(taskWith(u"status"_s, ('"' + QByteArray(c.raw) + '"').constData())).status, c.status);
    }
}

struct PriorityCase
{
    const char *name;
    const char *json;
    std::optional<Priority> priority;
};

TEST(WorkTaskReading, priorityIsAbsentWhenMissingOrNullAndNormalWhenUnknown)
{
    const std::vector<PriorityCase> cases{
        {"low", R"("low")", Priority::low},
        {"urgent", R"("urgent")", Priority::urgent},
        {"unknown", R"("asap")", Priority::normal},
        {"upper case", R"("HIGH")", Priority::normal},
        {"null", "null", std::nullopt},
        {"missing", "", std::nullopt},
    };
    for (const PriorityCase &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkTask task = readTask(taskWith(u"priority"_s, c.json));
        EXPECT_EQ(task.priority, c.priority);
        EXPECT_EQ(task.toJson().value("priority"_L1),
                  c.priority ? QJsonValue(rawValue(*c.priority)) : QJsonValue(QJsonValue::Undefined));
    }
}

TEST(WorkTaskReading, anyCategoryValueReadsAndUnusableOnesAreOther)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"null", "other"}, {"4", "other"}, {R"("  ")", "other"}, {R"("")", "other"}, {R"("work")", "work"},
    };
    for (const auto &[json, category] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(readTask(taskWith(u"category"_s, json)).category.rawValue, QString::fromUtf8(category));
    }
}

struct StepsCase
{
    const char *name;
    const char *steps;
    QStringList ids;
};

TEST(WorkTaskSteps, unreadableStepsAreDroppedAndIdsMadeUniqueInOrder)
{
    const std::vector<StepsCase> cases{
        {"middle step a number", R"([{"id": "a"}, 5, {"id": "c"}])", {u"a"_s, u"c"_s}},
        {"repeated and suffixed ids", R"([{"id": "a"}, {"id": "a"}, {"id": "a-2"}])", {u"a"_s, u"a-2"_s, u"a-2-2"_s}},
        {"three equal ids", R"([{"id": "a"}, {"id": "a"}, {"id": "a"}])", {u"a"_s, u"a-2"_s, u"a-3"_s}},
        {"same titles without ids", R"([{"title": "Call"}, {"title": "Call"}])", {u"step-Call"_s, u"step-Call-2"_s}},
        {"own id meets a built one", R"([{"title": "Call"}, {"id": "step-Call"}])", {u"step-Call"_s, u"step-Call-2"_s}},
        {"only unreadable steps", R"([1, "two", null, []])", {}},
        {"empty list", "[]", {}},
    };
    for (const StepsCase &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkTask task = readTask(taskWith(u"steps"_s, c.steps));
        ASSERT_TRUE(task.steps.has_value());
        EXPECT_EQ(stepIds(task), c.ids);
    }
}

TEST(WorkTaskSteps, theRepairedIdsAreTheOnesWrittenBack)
{
    const WorkTask task = readTask(taskWith(u"steps"_s, R"([{"title": "Call", "done": true}, {"title": "Call"}])"));
    EXPECT_EQ(task.toJson().value("steps"_L1),
              parseJson(R"([{"id": "step-Call", "title": "Call", "done": true}, {"id": "step-Call-2", "title": "Call"}])"));
}

TEST(WorkTaskSlots, assigneesAndAttachmentsKeepTheElementsThatReadInOrder)
{
    QJsonObject stored = minimalTask();
    stored.insert("assignees"_L1, parseJson(R"([{"name": "Jana"}, {"email": "x@y.cz"}, {"name": "Petr", "me": "yes"}, {"name": "Eva"}])"));
    stored.insert("attachments"_L1, parseJson(R"([{"name": "no id"}, {"id": "a1"}, "file", {"id": "a2", "name": "b.pdf"}])"));
    const WorkTask task = readTask(stored);

    EXPECT_EQ(task.toJson().value("assignees"_L1), parseJson(R"([{"name": "Jana"}, {"name": "Eva"}])"));
    EXPECT_EQ(task.toJson().value("attachments"_L1),
              parseJson(R"([{"id": "a1", "name": "File"}, {"id": "a2", "name": "b.pdf"}])"));
}

TEST(WorkTaskSlots, emptyAndAbsentListsAreWrittenBackAsRead)
{
    for (const char *key : {"steps", "assignees", "attachments"}) {
        SCOPED_TRACE(key);
        const QString name = QString::fromUtf8(key);
        EXPECT_EQ(readTask(taskWith(name, "[]")).toJson().value(name), QJsonValue(QJsonArray{}));
        // A list in which nothing reads is still a list.
        EXPECT_EQ(readTask(taskWith(name, "[7]")).toJson().value(name), QJsonValue(QJsonArray{}));
        EXPECT_FALSE(readTask(minimalTask()).toJson().contains(name));
    }
}

TEST(TaskStatusValues, rawValuesLabelsAndClosedness)
{
    struct Row
    {
        TaskStatus status;
        const char *raw;
        const char *label;
        bool closed;
    };
    const std::vector<Row> rows{
        {TaskStatus::todo, "todo", "To Do", false},
        {TaskStatus::waiting, "waiting", "Waiting", false},
        {TaskStatus::done, "done", "Done", true},
        {TaskStatus::cancelled, "cancelled", "Dropped", true},
        {TaskStatus::inProgress, "in_progress", "In Progress", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(row.status), QString::fromUtf8(row.raw));
        EXPECT_EQ(taskStatusFromRaw(rawValue(row.status)), row.status);
        EXPECT_EQ(label(row.status), QString::fromUtf8(row.label));
        EXPECT_EQ(isClosed(row.status), row.closed);
        WorkTask task;
        task.status = row.status;
        EXPECT_EQ(task.isClosed(), row.closed);
    }
}

TEST(PriorityValues, rawValuesMarksAndOrder)
{
    const std::vector<std::tuple<Priority, const char *, const char *>> rows{
        {Priority::low, "low", "!"},
        {Priority::normal, "normal", ""},
        {Priority::high, "high", "!!"},
        {Priority::urgent, "urgent", "!!!"},
    };
    ASSERT_EQ(kAllPriorities.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto &[priority, raw, mark] = rows[i];
        SCOPED_TRACE(raw);
        EXPECT_EQ(kAllPriorities[i], priority);
        EXPECT_EQ(rawValue(priority), QString::fromUtf8(raw));
        EXPECT_EQ(priorityFromRaw(rawValue(priority)), priority);
        EXPECT_EQ(marks(priority), QString::fromUtf8(mark));
    }
}

struct AttachmentCase
{
    const char *name;
    const char *status;
    const char *requiresFile;  // "" leaves the key out
    const char *acceptedTypes; // "" leaves the key out
    const char *attachments;   // "" leaves the key out
    std::optional<QString> message;
};

const QString kAnyFile = u"This task needs a file. Attach one before marking it done."_s;

QString needs(const char *kinds)
{
    return u"This task needs a file ("_s + QString::fromUtf8(kinds) + u"). Attach one before marking it done."_s;
}

TEST(WorkTaskAttachments, missingFileMessage)
{
    const char *pdf = R"([{"id": "a", "name": "Scan.PDF"}])";
    const char *png = R"([{"id": "a", "name": "photo.png"}])";
    const char *webLink = R"([{"id": "a", "name": "Site.pdf", "storage": "workspace", "serviceId": "Web"}])";
    const std::vector<AttachmentCase> cases{
        {"no file required", "todo", "", "", "", std::nullopt},
        {"requirement false", "todo", "false", "", "", std::nullopt},
        {"required, none attached", "todo", "true", "", "", kAnyFile},
        {"required, any file attached", "todo", "true", "", png, std::nullopt},
        {"closed task", "done", "true", "", "", std::nullopt},
        {"dropped task", "cancelled", "true", R"(["com.adobe.pdf"])", "", std::nullopt},
        {"pdf wanted, image attached", "todo", "true", R"(["com.adobe.pdf"])", png, needs("PDF document")},
        {"pdf wanted, extension in capitals", "todo", "true", R"(["com.adobe.pdf"])", pdf, std::nullopt},
        {"image wanted, png attached", "waiting", "true", R"(["public.image"])", png, std::nullopt},
        {"declared type wins over the name",
         "todo", "true", R"(["com.adobe.pdf"])", R"([{"id": "a", "name": "scan.png", "type": "com.adobe.pdf"}])",
         std::nullopt},
        {"web link is no file", "todo", "true", "", webLink, kAnyFile},
        {"two kinds", "todo", "true", R"(["com.adobe.pdf", "public.image"])", "", needs("PDF document or image")},
        {"three kinds", "todo", "true", R"(["com.adobe.pdf", "public.spreadsheet", "public.presentation"])", "",
         needs("PDF document, spreadsheet or presentation")},
        {"unknown kinds are skipped", "todo", "true", R"(["", "com.example.nothing", "public.text"])", "",
         needs("text")},
        {"only unknown kinds accept any file", "todo", "true", R"(["", "com.example.nothing"])", png, std::nullopt},
        {"only unknown kinds, none attached", "todo", "true", R"([""])", "", kAnyFile},
        {"file without a known type", "todo", "true", R"(["public.image"])",
         R"([{"id": "a", "name": "notes"}, {"id": "b", "name": "x.zzz"}])", needs("image")},
    };
    for (const AttachmentCase &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject stored = taskWith(u"status"_s, ('"' + QByteArray(c.status) + '"').constData());
        if (*c.requiresFile)
            stored.insert("requiresAttachment"_L1, parseJson(c.requiresFile));
        if (*c.acceptedTypes)
            stored.insert("acceptedTypes"_L1, parseJson(c.acceptedTypes));
        if (*c.attachments)
            stored.insert("attachments"_L1, parseJson(c.attachments));
        const WorkTask task = readTask(stored);
        EXPECT_EQ(task.missingAttachmentMessage(), c.message);
        EXPECT_EQ(task.hasRequiredAttachment() || task.isClosed(), !c.message.has_value());
    }
}

} // namespace
} // namespace vuvodozu
