#include "store/TaskComposition.h"

#include "model/Category.h"
#include "model/ItemDraft.h"
#include "model/ProjectLookups.h"
#include "store/AddRecords.h"
#include "store/RecordEdits.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/Planning.h"
#include "store/ProjectEdits.h"
#include "store/Projects.h"
#include "store/StepEdits.h"
#include "store/TaskProjects.h"
#include "store/TaskStages.h"
#include "store/TaskStatus.h"

#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kNewTaskTitle = u"New Task"_s;
const QString kTaskGone = u"That task is gone."_s;

TaskStatus statusForStage(TaskStage stage)
{
    switch (stage) {
    case TaskStage::available:
    case TaskStage::todo:
        return TaskStatus::todo;
    case TaskStage::doing:
        return TaskStatus::inProgress;
    case TaskStage::closed:
        return TaskStatus::done;
    }
    return TaskStatus::todo;
}

std::optional<QString> newestEntryId(const Store &store)
{
    const QJsonArray audit = store.auditEntries();
    if (audit.isEmpty())
        return std::nullopt;
    const QJsonValue id = audit.first().toObject().value(u"id");
    return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

QString startingCategory(const Store &store, const std::optional<QString> &marfoldId,
                         const std::optional<QString> &categoryKey)
{
    if (categoryKey)
        return normalizedCategory(*categoryKey);
    if (marfoldId) {
        if (const auto folder = store.marfold(*marfoldId))
            return folder->category.rawValue;
    }
    return kPersonalCategory;
}


std::optional<QString> attach(Store &store, const QString &taskId, const ComposeAttachment &attachment,
                              const AttachFileOps &fileOps)
{
    if (const auto *file = std::get_if<ComposeAttachment::File>(&attachment.value))
        return attachFiles(store, taskId, {file->url}, file->link, fileOps);
    if (const auto *item = std::get_if<ComposeAttachment::Workspace>(&attachment.value))
        return attachWorkspaceItem(store, taskId, item->marfold, item->item);
    const auto &service = std::get<ComposeAttachment::Service>(attachment.value);
    return attachServiceFile(store, taskId, service.name, service.url, service.provider);
}

// ---- Settling on the raw tree ------------------------------------------------------

bool isBlankText(const QJsonValue &value)
{
    return value.toString().trimmed().isEmpty();
}

bool isEmptyList(const QJsonValue &value)
{
    return !value.isArray() || value.toArray().isEmpty();
}

bool isBlankTask(const QJsonObject &task)
{
    return isBlankText(task.value(u"description")) && isBlankText(task.value(u"notes"))
           && isEmptyList(task.value(u"steps")) && isEmptyList(task.value(u"links"))
           && isEmptyList(task.value(u"attachments"));
}

bool concernsTask(const QJsonObject &entry, const QString &taskId)
{
    const QJsonValue undo = entry.value(u"undo");
    if (undo.isObject()) {
        const QJsonObject record = undo.toObject();
        return record.value(u"list") == QJsonValue(u"tasks"_s) && record.value(u"id") == QJsonValue(taskId);
    }
    return entry.value(u"target").toObject().value(u"id") == QJsonValue(taskId);
}

QString undoKind(const QJsonObject &entry)
{
    return entry.value(u"undo").toObject().value(u"how").toString();
}

// The entries written since the mark: those in front of it, or all.
qsizetype windowEnd(const QJsonArray &audit, const std::optional<QString> &mark)
{
    if (!mark)
        return audit.size();
    const qsizetype at = RecordReferences::indexOfId(audit, *mark);
    return at < 0 ? audit.size() : at;
}

bool listsText(const QJsonValue &list, const QString &text)
{
    for (const QJsonValue &element : list.toArray()) {
        if (element == QJsonValue(text))
            return true;
    }
    return false;
}

// Every folder listing the task; a reference the creation marked as a list
// it made stays marked, so undo takes the list away again.
QJsonArray folderReferences(const QJsonArray &folders, const QString &taskId, const QJsonArray &earlierRefs)
{
    QJsonArray refs;
    for (const QJsonValue &value : folders) {
        const QJsonObject folder = value.toObject();
        if (!listsText(folder.value(u"taskIds"), taskId))
            continue;
        QJsonObject ref{{u"list"_s, u"vuvodozu"_s},
                        {u"id"_s, folder.value(u"id")},
                        {u"key"_s, u"taskIds"_s},
                        {u"value"_s, taskId}};
        for (const QJsonValue &earlier : earlierRefs) {
            QJsonObject plain = earlier.toObject();
            const bool fresh = plain.take(u"fresh"_s).toBool();
            if (fresh && plain == ref)
                ref.insert(u"fresh"_s, true);
        }
        refs.append(ref);
    }
    return refs;
}

QJsonArray foldEntries(const QJsonArray &audit, qsizetype end, const QJsonObject &task, const QString &taskId,
                       const QJsonArray &folders, bool &changed)
{
    qsizetype creationIndex = -1;
    QSet<QString> foldedIds;
    QStringList touched;
    for (qsizetype i = 0; i < end; ++i) {
        const QJsonObject entry = audit.at(i).toObject();
        if (!concernsTask(entry, taskId))
            continue;
        const QString how = undoKind(entry);
        if (how == u"created" && creationIndex < 0)
            creationIndex = i;
        if (how != u"created" && how != u"field")
            continue;
        foldedIds.insert(entry.value(u"id").toString());
        for (const QJsonValue &text : entry.value(u"touched").toArray()) {
            if (text.isString() && !touched.contains(text.toString()))
                touched.append(text.toString());
        }
    }
    if (creationIndex < 0)
        return audit;

    QJsonObject creation = audit.at(creationIndex).toObject();
    const QString creationId = creation.value(u"id").toString();
    QJsonObject undo = creation.value(u"undo").toObject();
    undo.insert(u"after"_s, task);
    undo.insert(u"refs"_s, folderReferences(folders, taskId, undo.value(u"refs").toArray()));
    creation.insert(u"undo"_s, undo);
    const QJsonValue title = task.value(u"title");
    creation.insert(u"summary"_s, u"Added task: "_s + (title.isString() ? title.toString() : kNewTaskTitle));
    if (!touched.isEmpty())
        creation.insert(u"touched"_s, QJsonArray::fromStringList(touched));
    foldedIds.remove(creationId);

    QJsonArray rewritten;
    for (const QJsonValue &value : audit) {
        const QJsonValue id = value.toObject().value(u"id");
        if (id.isString() && foldedIds.contains(id.toString()))
            continue;
        rewritten.append(id == QJsonValue(creationId) ? QJsonValue(creation) : value);
    }
    changed = true;
    return rewritten;
}

QJsonArray withoutEntriesAbout(const QJsonArray &audit, qsizetype end, const QString &taskId)
{
    QSet<QString> removed;
    for (qsizetype i = 0; i < end; ++i) {
        const QJsonObject entry = audit.at(i).toObject();
        if (concernsTask(entry, taskId) && entry.value(u"id").isString())
            removed.insert(entry.value(u"id").toString());
    }
    QJsonArray rest;
    for (const QJsonValue &value : audit) {
        const QJsonValue id = value.toObject().value(u"id");
        if (!(id.isString() && removed.contains(id.toString())))
            rest.append(value);
    }
    return rest;
}

bool isListOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return false;
    }
    return true;
}

bool isTextList(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return false;
    }
    return true;
}

QJsonArray foldersWithoutTask(const QJsonArray &folders, const QString &taskId)
{
    QJsonArray rest;
    for (const QJsonValue &value : folders) {
        QJsonObject folder = value.toObject();
        const QJsonValue ids = folder.value(u"taskIds");
        if (isTextList(ids) && listsText(ids, taskId)) {
            QJsonArray kept;
            for (const QJsonValue &id : ids.toArray()) {
                if (id != QJsonValue(taskId))
                    kept.append(id);
            }
            folder.insert(u"taskIds"_s, kept);
        }
        rest.append(folder);
    }
    return rest;
}


// The person's assignment when the task's project has them as a member.
std::optional<QString> assignMember(Store &store, const QString &taskId, const QString &memberId)
{
    const auto task = store.task(taskId);
    if (!task || !task->projectId)
        return std::nullopt;
    const auto home = project(store, *task->projectId);
    if (!home)
        return std::nullopt;
    const auto member = std::ranges::find(home->members, memberId, &ProjectMember::memberId);
    if (member == home->members.end())
        return std::nullopt;
    QList<TaskAssignee> assignees = task->assignees.value_or(QList<TaskAssignee>{});
    if (std::ranges::any_of(assignees, [&](const TaskAssignee &a) { return a.memberId == memberId; }))
        return std::nullopt;
    TaskAssignee added;
    added.name = member->name;
    if (!member->email.isEmpty())
        added.email = member->email;
    added.memberId = member->memberId;
    added.source = u"team"_s;
    assignees.append(added);
    if (!setAssignees(store, taskId, assignees))
        return member->name + u" can't be assigned here."_s;
    return std::nullopt;
}

} // namespace

size_t qHash(const TaskComposition &composition, size_t seed)
{
    return qHashMulti(seed, composition.taskID, composition.mark.value_or(QString()), composition.mark.has_value());
}

QString ComposeAttachment::id() const
{
    if (const auto *file = std::get_if<File>(&value))
        return (file->link ? u"link:"_s : u"file:"_s) + file->url.toString(QUrl::FullyEncoded);
    if (const auto *item = std::get_if<Workspace>(&value))
        return u"ws:"_s + item->marfold + u'/' + item->item;
    return u"svc:"_s + std::get<Service>(value).url;
}

QString ComposeAttachment::label() const
{
    if (const auto *file = std::get_if<File>(&value))
        return file->url.fileName();
    if (const auto *item = std::get_if<Workspace>(&value))
        return item->name;
    return std::get<Service>(value).name;
}

size_t qHash(const ComposeAttachment &attachment, size_t seed)
{
    const size_t kind = attachment.value.index();
    if (const auto *file = std::get_if<ComposeAttachment::File>(&attachment.value))
        return qHashMulti(seed, kind, file->url, file->link);
    if (const auto *item = std::get_if<ComposeAttachment::Workspace>(&attachment.value))
        return qHashMulti(seed, kind, item->marfold, item->item, item->name);
    const auto &service = std::get<ComposeAttachment::Service>(attachment.value);
    return qHashMulti(seed, kind, service.name, service.url, service.provider);
}

std::optional<TaskComposition> composeTask(Store &store, const std::optional<QString> &marfoldId,
                                           const std::optional<QString> &categoryKey,
                                           const std::optional<TaskStage> &stage)
{
    if (store.editRefusal(marfoldId))
        return std::nullopt;
    const std::optional<QString> mark = newestEntryId(store);

    ItemDraft draft;
    draft.kind = QuickAdd::Kind::task;
    draft.title = kNewTaskTitle;
    draft.marfoldId = marfoldId;
    draft.category = Category{startingCategory(store, marfoldId, categoryKey)};
    if (stage)
        draft.status = statusForStage(*stage);

    const AddOutcome added = StoreSteps::recorded(store, {u"New Task"_s, std::nullopt, std::nullopt, std::nullopt},
                                                  [&] { return addTask(store, draft, kNewTaskTitle); });
    if (!added || !*added || (*added)->isEmpty() || !store.task(**added))
        return std::nullopt;
    return TaskComposition{**added, mark};
}

std::optional<TaskComposition> composeProjectTask(Store &store, const QString &projectId, int contextKind,
                                                  const std::optional<QString> &contextValue)
{
    const auto home = project(store, projectId);
    if (!home || store.editRefusal(home->marfoldId))
        return std::nullopt;

    ProjectTaskDraft draft{projectId, kNewTaskTitle, {}, {}, {}, {}, {}};
    std::optional<TaskStatus> status;
    if (contextKind == 1) {
        draft.columnId = contextValue;
    } else if (contextKind == 2 && contextValue) {
        for (const ProjectMember &member : home->members) {
            if (member.memberId == *contextValue)
                draft.assignees.append(member);
        }
    } else if (contextKind == 3 && contextValue) {
        status = taskStatusFromRaw(*contextValue);
    }
    const std::optional<QString> mark = newestEntryId(store);

    const auto added = StoreSteps::recorded(store, {u"New Task"_s, std::nullopt, std::nullopt, std::nullopt}, [&] {
        const ProjectWriteResult written = addProjectTask(store, draft);
        if (written && *written && status) {
            const auto task = store.task(**written);
            if (!task || task->status != *status)
                (void)setTaskStatus(store, **written, *status);
        }
        return written;
    });
    if (!added || !*added || (*added)->isEmpty() || !store.task(**added))
        return std::nullopt;
    return TaskComposition{**added, mark};
}

QString categoryTitle(const QString &key)
{
    QString spaced = key;
    spaced.replace(u'_', u' ').replace(u'-', u' ');
    QStringList words = spaced.split(u' ');
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

TaskParseContext taskParseContext(const Store &store, const std::optional<QString> &homeProject,
                                  const QStringList &visibleCategories, const QHash<QString, QString> &categoryNames)
{
    TaskParseContext context;
    for (const Project &project : projectsOf(store.data())) {
        if (store.editRefusal(project.marfoldId))
            continue;
        TaskParseContext::ProjectRef ref{project.id, project.name, {}, {}};
        for (const ProjectColumn &column : project.columns)
            ref.columns.append({column.id, column.name});
        for (const ProjectMember &member : project.members)
            ref.members.append({member.memberId, member.name});
        context.projects.append(ref);
    }
    for (const QString &key : visibleCategories)
        context.categories.append({key, categoryNames.value(key, categoryTitle(key))});
    context.homeProject = homeProject;
    return context;
}

QString composedDescription(const TaskParse &parse)
{
    if (!parse.place)
        return parse.description;
    QString text = u"Location: "_s + *parse.place;
    if (!parse.description.isEmpty())
        text += u"\n\n"_s + parse.description;
    return text;
}

std::optional<QString> applyComposition(Store &store, const QString &taskId, const TaskParse &parse,
                                        const QList<ComposeAttachment> &attachments, const QTimeZone &zone,
                                        const AttachFileOps &fileOps)
{
    if (!store.task(taskId))
        return kTaskGone;
    // The field edits below keep their refusals to themselves; without this a
    // task the user may only view would report its parse as written.
    if (auto refusal = store.editRefusal(marfoldOfTask(store, taskId)))
        return refusal;

    TaskUpdate update;
    if (parse.hasTitle())
        update.title = parse.title;
    if (const QString description = composedDescription(parse); !description.isEmpty())
        update.description = description;
    if (parse.category)
        update.category = *parse.category;
    if (parse.priority)
        update.priority = *parse.priority;
    if (const auto due = parse.dueDate(zone)) {
        update.dueAt = *due;
        update.dueHasTime = parse.dueMinute.has_value();
    }
    // Its refusal is the edit gate's, which the attachments below answer too.
    (void)updateTask(store, taskId, update);

    std::optional<QString> refusal;
    const auto noteRefusal = [&refusal](const std::optional<QString> &found) {
        if (found && !refusal)
            refusal = found;
    };

    if (const auto plan = parse.plan(zone))
        (void)setTaskPlan(store, taskId, *plan);

    if (!parse.steps.isEmpty()) {
        QList<NewStep> steps;
        for (const QString &title : parse.steps)
            steps.append({title, true});
        (void)addSteps(store, taskId, steps, false, false);
    }

    std::optional<QString> projectId = parse.projectId;
    if (!projectId && parse.columnId) {
        if (const auto task = store.task(taskId); task && task->projectId && !task->projectId->isEmpty())
            projectId = task->projectId;
    }
    if (projectId)
        noteRefusal(moveTaskIntoProject(store, taskId, *projectId, parse.columnId));

    if (parse.personId)
        noteRefusal(assignMember(store, taskId, *parse.personId));

    for (const ComposeAttachment &attachment : attachments) {
        noteRefusal(attach(store, taskId, attachment, fileOps));
    }
    return refusal;
}

std::optional<QString> commitComposition(Store &store, const TaskComposition &composition, const TaskParse &parse,
                                         const QList<ComposeAttachment> &attachments, const QTimeZone &zone,
                                         const AttachFileOps &fileOps)
{
    if (parse.title.isEmpty())
        return u"Write a title first."_s;
    const auto refusal = applyComposition(store, composition.taskID, parse, attachments, zone, fileOps);
    settleComposition(store, composition, true);
    return refusal;
}

void settleCompositionTree(QJsonObject &tree, const TaskComposition &composition, bool keep, bool mayDiscard)
{
    if (tree.isEmpty() || !tree.value(u"data").isObject())
        return;
    QJsonObject data = tree.value(u"data").toObject();
    QJsonArray tasks = data.value(u"tasks").toArray();
    const qsizetype taskIndex = RecordReferences::indexOfId(tasks, composition.taskID);
    if (taskIndex < 0)
        return;
    const QJsonObject task = tasks.at(taskIndex).toObject();
    const QJsonArray audit = data.value(u"audit").toArray();
    const qsizetype end = windowEnd(audit, composition.mark);

    if (keep || !isBlankTask(task)) {
        bool changed = false;
        const QJsonArray folded =
            foldEntries(audit, end, task, composition.taskID, data.value(u"vuvodozu").toArray(), changed);
        if (!changed)
            return;
        data.insert(u"audit"_s, folded);
        tree.insert(u"data"_s, data);
        return;
    }
    if (!mayDiscard)
        return;

    tasks.removeAt(taskIndex);
    data.insert(u"tasks"_s, tasks);
    if (isListOfObjects(data.value(u"vuvodozu")))
        data.insert(u"vuvodozu"_s, foldersWithoutTask(data.value(u"vuvodozu").toArray(), composition.taskID));
    data.insert(u"audit"_s, withoutEntriesAbout(audit, end, composition.taskID));
    tree.insert(u"data"_s, data);
}

void settleComposition(Store &store, const TaskComposition &composition, bool keep)
{
    // Taking a task out of a folder the user may only view is refused, as
    // any other removal there is.
    const bool mayDiscard = !store.editRefusal(marfoldOfTask(store, composition.taskID));
    const auto before = store.currentRecord(u"tasks", composition.taskID);
    store.change([composition, keep, mayDiscard](QJsonObject &tree) {
        settleCompositionTree(tree, composition, keep, mayDiscard);
    });
    if (!before || store.currentRecord(u"tasks", composition.taskID))
        return;
    // A discarded composition leaves nothing to undo, in memory either.
    QJsonArray history;
    // The task is new, so every in-memory entry naming it is the composition's.
    for (const QJsonValue &entry : store.sessionHistory()) {
        const QJsonObject object = entry.toObject();
        const bool namesTask = object.value(u"target").toObject().value(u"id") == QJsonValue(composition.taskID);
        if (!namesTask && !concernsTask(object, composition.taskID))
            history.append(entry);
    }
    if (history.size() != store.sessionHistory().size())
        store.setSessionHistory(history);
}

} // namespace vuvodozu
