#include "store/Marfold.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

Marfold Marfold::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Marfold out;
    out.id = r.required<QString>("id"_L1);
    out.name = r.required<QString>("name"_L1);
    out.subtitle = r.strict<QString>("subtitle"_L1);
    // The key must be there; its value is read leniently (null included).
    out.category = r.required<Category>("category"_L1);
    out.summary = r.strict<QString>("summary"_L1);
    out.status = r.strict<QString>("status"_L1);
    out.taskIds = r.required<QStringList>("taskIds"_L1);
    out.dates = r.strict<QList<ImportantDate>>("dates"_L1);
    out.documents = r.strict<QList<RequiredDocument>>("documents"_L1);
    out.contacts = r.strict<QList<Contact>>("contacts"_L1);
    out.accounts = r.strict<QList<AccountInfo>>("accounts"_L1);
    out.apps = r.strict<QList<MarfoldApp>>("apps"_L1);
    out.webLinks = r.strict<QList<MarfoldLink>>("webLinks"_L1);
    out.practical = r.strict<QList<PracticalItem>>("practical"_L1);
    out.places = r.strict<QList<Place>>("places"_L1);
    out.facts = r.strict<QList<Fact>>("facts"_L1);
    out.costIds = r.strict<QStringList>("costIds"_L1);
    out.tint = r.strict<QString>("tint"_L1);
    out.cover = r.strict<QString>("cover"_L1);
    out.folderStyle = r.strict<QString>("folderStyle"_L1);
    out.folderIcon = r.strict<QString>("folderIcon"_L1);
    out.sections = r.strict<QStringList>("sections"_L1);
    out.toolbar = r.strict<QStringList>("toolbar"_L1);
    out.workspace = r.strict<QList<WorkspaceItem>>("workspace"_L1);
    out.notes = r.strict<QString>("notes"_L1);
    out.eventIds = r.strict<QStringList>("eventIds"_L1);
    out.linkedConversations = r.strict<QList<ConversationLink>>("linkedConversations"_L1);
    out.projectSpace = r.strict<QString>("projectSpace"_L1);
    return out;
}

QJsonObject Marfold::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("subtitle"_L1, subtitle);
    w.put("category"_L1, category);
    w.put("summary"_L1, summary);
    w.put("status"_L1, status);
    w.put("taskIds"_L1, taskIds);
    w.put("dates"_L1, dates);
    w.put("documents"_L1, documents);
    w.put("contacts"_L1, contacts);
    w.put("accounts"_L1, accounts);
    w.put("apps"_L1, apps);
    w.put("webLinks"_L1, webLinks);
    w.put("practical"_L1, practical);
    w.put("places"_L1, places);
    w.put("facts"_L1, facts);
    w.put("costIds"_L1, costIds);
    w.put("tint"_L1, tint);
    w.put("cover"_L1, cover);
    w.put("folderStyle"_L1, folderStyle);
    w.put("folderIcon"_L1, folderIcon);
    w.put("sections"_L1, sections);
    w.put("toolbar"_L1, toolbar);
    w.put("workspace"_L1, workspace);
    w.put("notes"_L1, notes);
    w.put("eventIds"_L1, eventIds);
    w.put("linkedConversations"_L1, linkedConversations);
    w.put("projectSpace"_L1, projectSpace);
    return w.take();
}

} // namespace vuvodozu
