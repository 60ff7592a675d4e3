#pragma once

// Adding new records: tasks, events and payments from a filled-in form, a
// task to answer a conversation, and a new top-level folder. Each addition is
// one store edit with one change-log entry whose undo record ("created")
// takes the record and its folder references away again.
//
// Every writer asks the store's edit gate for the folder the new record goes
// into, and refuses with its sentence before writing anything. A writer
// gives the new id only when the record was really written: with no document
// loaded, a missing list, or an edit the store could not keep, it gives none.

#include "model/ItemDraft.h"
#include "store/MailThread.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

// The new record's id, none when nothing was written, or the refusal.
using AddOutcome = std::expected<std::optional<QString>, QString>;

// Trims the title of white space and line breaks and hands the draft to the
// writer of its kind. A blank title writes nothing and gives none.
[[nodiscard]] AddOutcome addItem(Store &store, const ItemDraft &draft);

// What other screens and tools give for a new task or event.
struct PlainFields
{
    QString title;
    QString details;
    std::optional<QDateTime> date;
    bool hasTime = false;
    std::optional<QString> marfoldId;
    QList<TaskLink> links;
};
// addItem with a draft of the kind made from the fields.
[[nodiscard]] AddOutcome addTaskFromFields(Store &store, const PlainFields &fields);
[[nodiscard]] AddOutcome addEventFromFields(Store &store, const PlainFields &fields);

// The writers behind addItem; `title` is already trimmed.
[[nodiscard]] AddOutcome addTask(Store &store, const ItemDraft &draft, const QString &title);
[[nodiscard]] AddOutcome addEvent(Store &store, const ItemDraft &draft, const QString &title);
[[nodiscard]] AddOutcome addPayment(Store &store, const ItemDraft &draft, const QString &title);

// A task to answer the conversation, with the conversation as its source;
// the conversation (when still listed) is pointed at the new task.
[[nodiscard]] AddOutcome addTaskFromConversation(Store &store, const MailThread &thread);

// A new, empty top-level folder; "other" is stored as "personal". Gives the
// new folder's id, none when nothing was written.
[[nodiscard]] std::optional<QString> addMarfold(Store &store, const QString &name, const QString &category);

// The text under `key` of the first folder with this id; none when the
// folders list, the folder or a text under the key is missing.
std::optional<QString> marfoldField(const QJsonObject &data, QStringView folderId, QStringView key);
std::optional<QString> marfoldField(const Store &store, QStringView folderId, QStringView key);

} // namespace vuvodozu
