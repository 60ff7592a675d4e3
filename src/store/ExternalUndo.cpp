#include "store/ExternalUndo.h"

#include "connections/TaskFeeds.h"
#include "model/Texts.h"
#include "store/Store.h"
#include "store/WorkTask.h"

#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

std::optional<QString> textAt(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<UndoExternalWrite> UndoExternalWrite::fromJson(const QJsonObject &object)
{
    const auto service = textAt(object, "service"_L1);
    const auto id = textAt(object, "id"_L1);
    const auto field = textAt(object, "field"_L1);
    if (!service || !id || !field)
        return std::nullopt;
    return UndoExternalWrite{*service, *id, *field, textAt(object, "b"_L1), textAt(object, "a"_L1),
                             textAt(object, "app"_L1).value_or(u"the other app"_s)};
}

QJsonObject UndoExternalWrite::toJson() const
{
    QJsonObject object{{"service"_L1, service}, {"id"_L1, id}, {"field"_L1, field}, {"app"_L1, app}};
    if (before)
        object.insert("b"_L1, *before);
    if (after)
        object.insert("a"_L1, *after);
    return object;
}

namespace StoreExternalUndo {

const Handler *handlerFor(const QString &service)
{
    static const QHash<QString, Handler> handlers{
        {u"task-status"_s, Handler{&checkTaskStatus, &sendTaskStatus}},
        {u"taskfeed"_s, Handler{&checkTaskFeed, &sendTaskFeed}},
    };
    const auto found = handlers.constFind(service);
    return found == handlers.constEnd() ? nullptr : &found.value();
}

QString missingHandlerSentence(const UndoExternalWrite &write)
{
    return u"It was written to "_s + write.app + u", and Vuvodozu can’t write it back."_s;
}

QString writeBackFailureSentence(const QString &app, const QString &reason)
{
    return u"Vuvodozu couldn’t write it back to "_s + app + u": "_s + reason;
}

std::optional<QString> checkTaskStatus(const UndoExternalWrite &write, const Store &store)
{
    if (!store.externalTaskStatus())
        return write.app + u" is not connected any more."_s;
    return std::nullopt;
}

std::optional<QString> sendTaskStatus(const UndoExternalWrite &write, const std::optional<QString> &value,
                                      Store &store)
{
    TaskStatus status = TaskStatus::done;
    if (value) {
        const auto given = taskStatusFromRaw(*value);
        // Writing some other status in its place would report a put-back
        // that never happened.
        if (!given)
            return writeBackFailureSentence(write.app, quoted(*value) + u" is not a task status."_s);
        status = *given;
    } else {
        // Older records kept no earlier status: flip between open and closed.
        const auto after = write.after ? taskStatusFromRaw(*write.after) : std::nullopt;
        if (after && isClosed(*after))
            status = TaskStatus::todo;
    }
    const auto &hook = store.externalTaskStatus();
    if (!hook)
        return writeBackFailureSentence(write.app, u"it is not connected any more."_s);
    if (const auto failure = hook(write.id, status))
        return writeBackFailureSentence(write.app, *failure);
    return std::nullopt;
}

std::optional<TaskFeedChange> taskFeedChange(const QString &field, const std::optional<QString> &value)
{
    if (field == "done"_L1)
        return TaskFeedChange::markDone(value == u"true"_s);
    if (field == "title"_L1) {
        if (!value)
            return std::nullopt;
        return TaskFeedChange::retitle(*value);
    }
    if (field == "due"_L1)
        return TaskFeedChange::redate(value);
    return std::nullopt;
}

std::optional<QString> checkTaskFeed(const UndoExternalWrite &write, const Store &)
{
    const auto change = taskFeedChange(write.field, write.before);
    if (!change)
        return write.app + u" can’t be changed back from Vuvodozu."_s;
    return TaskFeeds::shared().writeBack(write.id, *change);
}

std::optional<QString> sendTaskFeed(const UndoExternalWrite &write, const std::optional<QString> &value,
                                    Store &store)
{
    const auto change = taskFeedChange(write.field, value);
    if (!change) {
        const QString reason = write.field == "title"_L1 ? u"there is no title to send."_s
                                                         : u"Vuvodozu can’t change "_s + quoted(write.field)
                                                               + u" there."_s;
        return writeBackFailureSentence(write.app, reason);
    }
    TaskFeeds &feeds = TaskFeeds::shared();
    // The feeds may have lost the task since the check.
    if (const auto refusal = feeds.writeBack(write.id, *change))
        return writeBackFailureSentence(write.app, *refusal);
    // The service answers after the undo is done; the store may be gone by then.
    feeds.writeChange(write.id, *change,
                      [store = QPointer<Store>(&store), app = write.app](const std::optional<QString> &failure) {
                          if (failure && store)
                              store->reportWriteBackFailure(writeBackFailureSentence(app, *failure));
                      });
    return std::nullopt;
}

} // namespace StoreExternalUndo
} // namespace vuvodozu
