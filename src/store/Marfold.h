#pragma once

// One top-level folder of the user's data (an element of "vuvodozu"): its
// own content inline, its tasks, costs and events by id only (never checked
// to exist).
//
// "id", "name" and "taskIds" are required; "category" must be present but
// its value never fails (a blank text or any non-text, null included, reads
// as "other"). Every other key is strict optional: null is absent, a wrong
// type fails the folder. One element of a nested list that fails to read
// fails the whole folder. Keys this record does not know stay in the raw
// tree; absent fields are written back as no key.

#include "connections/ConversationLink.h"
#include "model/Category.h"
#include "store/Contact.h"
#include "store/FolderContent.h"
#include "store/WorkspaceItem.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct Marfold
{
    QString id;
    QString name;
    std::optional<QString> subtitle;
    Category category;
    std::optional<QString> summary;
    std::optional<QString> status; // free text
    QStringList taskIds;           // in the folder's order
    std::optional<QList<ImportantDate>> dates;
    std::optional<QList<RequiredDocument>> documents;
    std::optional<QList<Contact>> contacts;
    std::optional<QList<AccountInfo>> accounts;
    std::optional<QList<MarfoldApp>> apps;
    std::optional<QList<MarfoldLink>> webLinks;
    std::optional<QList<PracticalItem>> practical;
    std::optional<QList<Place>> places;
    std::optional<QList<Fact>> facts;
    std::optional<QStringList> costIds;
    std::optional<QString> tint;
    std::optional<QString> cover;
    std::optional<QString> folderStyle;
    std::optional<QString> folderIcon;
    std::optional<QStringList> sections;
    std::optional<QStringList> toolbar;
    std::optional<QList<WorkspaceItem>> workspace;
    std::optional<QString> notes;
    std::optional<QStringList> eventIds;
    std::optional<QList<ConversationLink>> linkedConversations;
    // Non-empty on a folder that stands for a shared project space.
    std::optional<QString> projectSpace;

    static Marfold fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const Marfold &, const Marfold &) = default;
};

} // namespace vuvodozu
