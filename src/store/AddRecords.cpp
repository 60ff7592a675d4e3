#include "store/AddRecords.h"

#include "model/Amounts.h"
#include "model/Currencies.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonArray>

#include <functional>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

const QString kEuro = u"EUR"_s;

QJsonObject createdUndo(const QString &list, const QString &id, const QJsonObject &after,
                        const std::optional<QJsonArray> &refs)
{
    QJsonObject undo{{u"how"_s, u"created"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"after"_s, after}};
    if (refs)
        undo.insert(u"refs"_s, *refs);
    return undo;
}

// The id, but only when the record really is in its list now: the edit may
// have been dropped (nothing loaded, the store closed) or found no list.
AddOutcome keptID(const Store &store, bool kept, QStringView list, const QString &id)
{
    if (kept && store.currentRecord(list, id))
        return std::optional<QString>(id);
    return std::optional<QString>();
}

QString dateText(const QDateTime &instant, bool withTime)
{
    return withTime ? storedDateTimeText(instant) : dateKey(instant);
}

// ---- Tasks ------------------------------------------------------------------

QJsonArray stepObjects(Store &store, const ItemDraft &draft)
{
    const bool done = draft.status == TaskStatus::done;
    QJsonArray steps;
    for (const StepDraft &step : draft.steps) {
        QJsonObject object{{u"id"_s, store.newID(u"step")},
                           {u"title"_s, step.title},
                           {u"done"_s, done},
                           {u"required"_s, step.required}};
        if (!step.links.isEmpty()) {
            // Links the rules refuse leave the step without links; the step stays.
            const auto links = StepLinks::records(step.links, [&store] { return store.newID(u"link"); });
            if (links && !links->isEmpty())
                object.insert(u"links"_s, *links);
        }
        steps.append(object);
    }
    return steps;
}

QJsonObject taskObject(const ItemDraft &draft, const QString &id, const QString &title, const QJsonArray &steps,
                       const QDateTime &now)
{
    QJsonObject task{{u"id"_s, id},
                     {u"title"_s, title},
                     {u"category"_s, normalizedCategory(draft.category.rawValue)},
                     {u"status"_s, rawValue(draft.status)},
                     {u"blockedBy"_s, QJsonArray()},
                     {u"links"_s, draft.linkRecords()},
                     {u"origin"_s, u"manual"_s},
                     {u"priority"_s, u"normal"_s},
                     {u"hardDeadline"_s, draft.hardDeadline},
                     {u"createdAt"_s, storedDateTimeText(now)},
                     {u"mirror"_s, draft.mirror.value_or(u"none"_s)}};
    if (!steps.isEmpty())
        task.insert(u"steps"_s, steps);
    if (!draft.details.isEmpty())
        task.insert(u"description"_s, draft.details);
    if (!draft.notes.isEmpty())
        task.insert(u"notes"_s, draft.notes);
    if (draft.status == TaskStatus::done)
        task.insert(u"completedAt"_s, storedDateTimeText(now));
    if (draft.date)
        task.insert(u"dueAt"_s, dateText(*draft.date, draft.hasTime));
    if (draft.marfoldId)
        task.insert(u"marfoldId"_s, *draft.marfoldId);
    return task;
}

// ---- Events -----------------------------------------------------------------

QJsonObject eventObject(const ItemDraft &draft, const QString &id, const QString &title, const QDateTime &now)
{
    QJsonObject event{{u"id"_s, id},
                      {u"title"_s, title},
                      {u"category"_s, normalizedCategory(draft.category.rawValue)},
                      {u"startsAt"_s, dateText(draft.date.value_or(now), draft.hasTime)},
                      {u"allDay"_s, !draft.hasTime},
                      {u"status"_s, u"planned"_s},
                      {u"origin"_s, u"manual"_s},
                      {u"kind"_s, u"appointment"_s},
                      {u"links"_s, draft.linkRecords()},
                      {u"priority"_s, u"normal"_s},
                      {u"createdAt"_s, storedDateTimeText(now)}};
    if (!draft.details.isEmpty())
        event.insert(u"description"_s, draft.details);
    if (!draft.notes.isEmpty())
        event.insert(u"notes"_s, draft.notes);
    if (!draft.location.isEmpty())
        event.insert(u"location"_s, draft.location);
    if (draft.marfoldId)
        event.insert(u"marfoldId"_s, *draft.marfoldId);
    return event;
}

// ---- Payments ---------------------------------------------------------------

QString paymentNote(const ItemDraft &draft, bool currencyReplaced)
{
    QStringList lines;
    if (!draft.notes.isEmpty())
        lines.append(draft.notes);
    else if (!draft.details.isEmpty())
        lines.append(draft.details);
    if (currencyReplaced) {
        QString line = u"Entered in "_s + draft.currency;
        if (draft.amount)
            line += u" ("_s + amountText(*draft.amount) + u' ' + draft.currency + u')';
        line += u"; saved as EUR — check the amount."_s;
        lines.append(line);
    }
    return lines.join(u'\n');
}

QJsonObject paymentRecurrence(const ItemDraft &draft, const QDateTime &now)
{
    QJsonObject recurrence = recurrenceStart(dateKey(draft.date.value_or(now)));
    recurrence.insert(u"period"_s, draft.period);
    if (draft.dueDayOfMonth)
        recurrence.insert(u"dueDayOfMonth"_s, *draft.dueDayOfMonth);
    if (draft.recurrenceEnd)
        recurrence.insert(u"endsAt"_s, dateKey(*draft.recurrenceEnd));
    if (!draft.dueNote.isEmpty())
        recurrence.insert(u"dueNote"_s, draft.dueNote);
    return recurrence;
}

QJsonObject paymentDetails(const ItemDraft &draft)
{
    QJsonObject payment;
    if (draft.paymentStatus != PaymentStatus::planned)
        payment.insert(u"status"_s, rawValue(draft.paymentStatus));
    if (draft.paidAt)
        payment.insert(u"sentAt"_s, storedDateTimeText(*draft.paidAt));
    if (!draft.reference.isEmpty())
        payment.insert(u"transactionId"_s, draft.reference);
    if (draft.bankAccount)
        payment.insert(u"accountId"_s, *draft.bankAccount);
    return payment;
}

QJsonObject paymentObject(const ItemDraft &draft, const QString &id, const QString &title, bool currencyKnown,
                          const QDateTime &now)
{
    const QString kind = draft.conditional ? u"conditional"_s : draft.recurring ? u"recurring"_s : u"one_time"_s;
    QJsonObject cost{{u"id"_s, id},
                     {u"label"_s, title},
                     {u"currency"_s, currencyKnown ? draft.currency : kEuro},
                     {u"category"_s, u"finance"_s},
                     {u"kind"_s, kind},
                     {u"origin"_s, u"manual"_s},
                     {u"amount"_s, draft.amount ? QJsonValue(*draft.amount) : QJsonValue(QJsonValue::Null)}};
    if (const QString note = paymentNote(draft, !currencyKnown); !note.isEmpty())
        cost.insert(u"note"_s, note);
    if (draft.date)
        cost.insert(u"dueAt"_s, dateKey(*draft.date));
    if (draft.marfoldId)
        cost.insert(u"marfoldId"_s, *draft.marfoldId);
    if (draft.conditional && !draft.condition.isEmpty())
        cost.insert(u"condition"_s, draft.condition);
    if (!draft.amount && !draft.unknownAmountReason.isEmpty())
        cost.insert(u"unknownAmountReason"_s, draft.unknownAmountReason);
    if (draft.recurring)
        cost.insert(u"recurrence"_s, paymentRecurrence(draft, now));
    if (const QJsonObject payment = paymentDetails(draft); !payment.isEmpty())
        cost.insert(u"payment"_s, payment);
    return cost;
}

// ---- Shared by events and payments ----------------------------------------------

struct ListAddition
{
    QString prefix;      // of the new id
    QString list;        // in "data"
    QString folderKey;   // the folder's id list
    QString summary;     // followed by the title
    QString targetKind;
    std::function<QJsonObject(const QString &id)> build;
};

// Appends the new record to its list (a missing list counts as empty), adds
// it to its folder's id list and logs it. A folder list made for it is
// marked fresh, so putting the change back leaves the folder as it was.
AddOutcome addToList(Store &store, const ItemDraft &draft, const QString &title, const ListAddition &addition)
{
    if (const auto refusal = store.editRefusal(draft.marfoldId))
        return std::unexpected(*refusal);
    const QString id = store.newID(addition.prefix);
    const QJsonObject record = addition.build(id);
    const QString summary = addition.summary + title;
    const bool kept = store.tryChange([&store, list = addition.list, folderKey = addition.folderKey, summary,
                                       targetKind = addition.targetKind, record, id,
                                       folderId = draft.marfoldId](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray records = data.value(list).toArray();
        records.append(record);
        data.insert(list, records);

        QJsonArray refs;
        if (folderId) {
            if (const auto ref = FolderLists::linkIDToMarfold(id, folderKey, *folderId, data))
                refs.append(*ref);
        }
        store.makeAuditEntry(summary, std::nullopt, targetKind, id, createdUndo(list, id, record, refs),
                             Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return keptID(store, kept, addition.list, id);
}

} // namespace

AddOutcome addItem(Store &store, const ItemDraft &draft)
{
    const QString title = draft.title.trimmed();
    if (title.isEmpty())
        return std::optional<QString>();
    switch (draft.kind) {
    case QuickAdd::Kind::task:
        return addTask(store, draft, title);
    case QuickAdd::Kind::event:
        return addEvent(store, draft, title);
    case QuickAdd::Kind::cost:
        return addPayment(store, draft, title);
    }
    return std::optional<QString>();
}

namespace {

ItemDraft draftOf(QuickAdd::Kind kind, const PlainFields &fields)
{
    ItemDraft draft;
    draft.kind = kind;
    draft.title = fields.title;
    draft.details = fields.details;
    draft.date = fields.date;
    draft.hasTime = fields.hasTime;
    draft.marfoldId = fields.marfoldId;
    draft.links = fields.links;
    return draft;
}

} // namespace

AddOutcome addTaskFromFields(Store &store, const PlainFields &fields)
{
    return addItem(store, draftOf(QuickAdd::Kind::task, fields));
}

AddOutcome addEventFromFields(Store &store, const PlainFields &fields)
{
    return addItem(store, draftOf(QuickAdd::Kind::event, fields));
}

AddOutcome addTask(Store &store, const ItemDraft &draft, const QString &title)
{
    if (const auto refusal = store.editRefusal(draft.marfoldId))
        return std::unexpected(*refusal);
    const QString id = store.newID(u"task");
    const QJsonObject task = taskObject(draft, id, title, stepObjects(store, draft), store.now());
    const bool kept = store.tryChange([&store, task, id, title, folderId = draft.marfoldId](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"tasks"_s).isArray())
            return;
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        tasks.append(task);
        data.insert(u"tasks"_s, tasks);

        QJsonArray refs;
        if (folderId && FolderLists::addIDToMarfoldList(id, u"taskIds"_s, *folderId, data))
            refs.append(FolderLists::referenceRecord(*folderId, u"taskIds"_s, id));
        store.makeAuditEntry(u"Added task: "_s + title, std::nullopt, u"task"_s, id,
                             createdUndo(u"tasks"_s, id, task, refs), Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return keptID(store, kept, u"tasks", id);
}

AddOutcome addEvent(Store &store, const ItemDraft &draft, const QString &title)
{
    const QDateTime now = store.now();
    return addToList(store, draft, title,
                     {u"event"_s, u"events"_s, u"eventIds"_s, u"Added event: "_s, u"event"_s,
                      [&](const QString &id) { return eventObject(draft, id, title, now); }});
}

AddOutcome addPayment(Store &store, const ItemDraft &draft, const QString &title)
{
    const QDateTime now = store.now();
    const bool currencyKnown = Currencies::choices().contains(draft.currency);
    return addToList(store, draft, title,
                     {u"cost"_s, u"costs"_s, u"costIds"_s, u"Added payment "_s, u"cost"_s,
                      [&](const QString &id) { return paymentObject(draft, id, title, currencyKnown, now); }});
}

// ---- A task from a conversation ---------------------------------------------------

namespace {

QJsonObject conversationSource(const MailThread &thread, const QString &taskId)
{
    QJsonObject source{{u"id"_s, u"src-"_s + taskId},
                       {u"kind"_s, u"email"_s},
                       {u"label"_s, thread.subject.isEmpty() ? thread.senderName() : thread.subject},
                       {u"from"_s, thread.sender}};
    if (thread.lastAt)
        source.insert(u"at"_s, *thread.lastAt);
    if (thread.messageIds && !thread.messageIds->isEmpty())
        source.insert(u"locator"_s, thread.messageIds->first());
    return source;
}

// The folders a conversation task touches: the task's folder and the one the
// stored conversation belongs to, when that differs.
std::optional<QString> conversationRefusal(const Store &store, const MailThread &thread)
{
    if (const auto refusal = store.editRefusal(thread.marfoldId))
        return refusal;
    const auto stored = store.currentRecord(u"mail", thread.id);
    const QJsonValue storedFolder = stored ? stored->value(u"marfoldId"_s) : QJsonValue();
    if (!storedFolder.isString())
        return std::nullopt;
    return store.editRefusal(storedFolder.toString());
}

} // namespace

AddOutcome addTaskFromConversation(Store &store, const MailThread &thread)
{
    if (const auto refusal = conversationRefusal(store, thread))
        return std::unexpected(*refusal);
    const QString id = store.newID(u"task");
    const QDateTime now = store.now();
    const bool kept = store.tryChange([&store, thread, id, now](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"tasks"_s).isArray())
            return;

        const auto folderCategory =
            thread.marfoldId ? marfoldField(data, *thread.marfoldId, u"category") : std::nullopt;
        const QString title = thread.subject.isEmpty() ? u"Reply to "_s + thread.senderName() : thread.subject;
        QJsonObject task{{u"id"_s, id},
                         {u"title"_s, title},
                         {u"category"_s, categoryOrDefault(folderCategory)},
                         {u"status"_s, u"todo"_s},
                         {u"blockedBy"_s, QJsonArray()},
                         {u"links"_s, QJsonArray()},
                         {u"origin"_s, u"email"_s},
                         {u"priority"_s, u"normal"_s},
                         {u"createdAt"_s, storedDateTimeText(now)},
                         {u"sources"_s, QJsonArray{conversationSource(thread, id)}}};
        if (thread.summary && !thread.summary->isEmpty())
            task.insert(u"description"_s, *thread.summary);
        if (thread.marfoldId)
            task.insert(u"marfoldId"_s, *thread.marfoldId);

        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        tasks.append(task);
        data.insert(u"tasks"_s, tasks);

        QJsonArray refs;
        if (thread.marfoldId && FolderLists::addIDToMarfoldList(id, u"taskIds"_s, *thread.marfoldId, data))
            refs.append(FolderLists::referenceRecord(*thread.marfoldId, u"taskIds"_s, id));

        if (data.value(u"mail"_s).isArray()) {
            QJsonArray mail = data.value(u"mail"_s).toArray();
            const qsizetype index = RecordReferences::indexOfId(mail, thread.id);
            if (index >= 0 && mail.at(index).isObject()) {
                QJsonObject conversation = mail.at(index).toObject();
                const QJsonValue earlier = conversation.value(u"taskId"_s);
                conversation.insert(u"taskId"_s, id);
                mail.replace(index, conversation);
                data.insert(u"mail"_s, mail);
                QJsonObject reference{
                    {u"list"_s, u"mail"_s}, {u"id"_s, thread.id}, {u"key"_s, u"taskId"_s}, {u"value"_s, id}};
                // Undo points the conversation back at the task it had.
                if (earlier.isString())
                    reference.insert(u"previous"_s, earlier);
                refs.append(reference);
            }
        }

        store.makeAuditEntry(u"Added task: "_s + title, std::nullopt, u"task"_s, id,
                             createdUndo(u"tasks"_s, id, task, refs), Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return keptID(store, kept, u"tasks", id);
}

// ---- Folders --------------------------------------------------------------------

std::optional<QString> addMarfold(Store &store, const QString &name, const QString &category)
{
    const QString id = store.newID(u"marfold");
    QJsonObject folder{{u"id"_s, id},
                       {u"name"_s, name},
                       {u"category"_s, normalizedCategory(category)},
                       {u"origin"_s, u"manual"_s}};
    for (const QString &key : {u"taskIds"_s, u"documents"_s, u"contacts"_s, u"accounts"_s, u"practical"_s,
                               u"places"_s, u"facts"_s, u"costIds"_s})
        folder.insert(key, QJsonArray());

    const bool kept = store.tryChange([&store, folder, id, name](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"vuvodozu"_s).isArray())
            return;
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        folders.append(folder);
        data.insert(u"vuvodozu"_s, folders);
        store.makeAuditEntry(u"Added folder: "_s + name, std::nullopt, u"marfold"_s, id,
                             createdUndo(u"vuvodozu"_s, id, folder, std::nullopt), Store::kUndoSizeLimit, true,
                             data);
        tree.insert(u"data"_s, data);
    });
    if (kept && store.currentRecord(u"vuvodozu", id))
        return id;
    return std::nullopt;
}

std::optional<QString> marfoldField(const QJsonObject &data, QStringView folderId, QStringView key)
{
    const QJsonValue folders = data.value(u"vuvodozu"_s);
    if (!folders.isArray())
        return std::nullopt;
    const auto folder = RecordReferences::objectWithId(folders.toArray(), folderId);
    if (!folder)
        return std::nullopt;
    const QJsonValue value = folder->value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QString> marfoldField(const Store &store, QStringView folderId, QStringView key)
{
    return marfoldField(store.data(), folderId, key);
}

} // namespace vuvodozu
