#include "store/Transcripts.h"

#include "model/Currencies.h"
#include "model/ItemDraft.h"
#include "model/ProjectLookups.h"
#include "model/Texts.h"
#include "store/AddRecords.h"
#include "store/PageBlock.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/WorkspaceEdits.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

constexpr qsizetype kLongestTaskTitle = 500;

bool isBlankPage(const QJsonArray &page)
{
    if (page.size() != 1)
        return false;
    const QJsonObject block = page.first().toObject();
    return block.value(u"kind") == QJsonValue(u"text"_s) && block.value(u"text").toString().isEmpty();
}

QJsonObject folderWithId(const QJsonArray &folders, QStringView id)
{
    const qsizetype index = RecordReferences::indexOfId(folders, id);
    return index < 0 ? QJsonObject() : folders.at(index).toObject();
}

// The raw item of a Space's workspace; none when either is gone.
std::optional<QJsonObject> rawItem(const Store &store, const QString &spaceId, const QString &itemId)
{
    const QJsonArray workspace = store.marfoldWorkspace(spaceId);
    const qsizetype index = RecordReferences::indexOfId(workspace, itemId);
    if (index < 0)
        return std::nullopt;
    return workspace.at(index).toObject();
}

qsizetype transcriptCount(const Store &store, const QString &spaceId, const QString &itemId)
{
    const auto item = rawItem(store, spaceId, itemId);
    return item ? item->value(u"transcripts").toArray().size() : -1;
}

// Fills the page and keeps the transcript; true only when the store kept it.
bool fillPage(Store &store, const QString &spaceId, const QString &itemId, const QJsonArray &blocks,
              const std::optional<QString> &afterBlockId, bool merge, const QJsonObject &record)
{
    const qsizetype before = transcriptCount(store, spaceId, itemId);
    if (before < 0)
        return false;
    if (editWorkspaceItem(store, spaceId, itemId, [=](QJsonObject &item) {
            const QJsonArray page = item.value(u"page").toArray();
            item.insert(u"page"_s, merge ? mergeTranscriptBlocks(page, blocks, afterBlockId) : blocks);
            QJsonArray transcripts = item.value(u"transcripts").toArray();
            transcripts.append(record);
            item.insert(u"transcripts"_s, transcripts);
        }))
        return false;
    // The edit may have been dropped, or the item gone meanwhile.
    return transcriptCount(store, spaceId, itemId) == before + 1;
}

QString transcriptTaskCategory(const QStringList &visibleCategories)
{
    if (visibleCategories.isEmpty() || visibleCategories.contains(kPersonalCategory))
        return kPersonalCategory;
    return visibleCategories.first();
}

QString localCurrency()
{
    const QString code = QLocale().currencySymbol(QLocale::CurrencyIsoCode);
    return Currencies::normalizeCode(code).value_or(u"EUR"_s);
}

// At most `limit` user-perceived characters, so no letter is cut in half.
QString leadingCharacters(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

} // namespace

QString escapeTranscriptText(const QString &text)
{
    static const QRegularExpression loneAmpersand(
        u"&(?!(?:#\\d+|#x[0-9a-f]+|[a-z][a-z0-9]*);)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString escaped = text;
    escaped.replace(loneAmpersand, u"&amp;"_s);
    escaped.replace(u'<', u"&lt;"_s);
    return escaped;
}

QString transcriptBlockKind(const QString &kind)
{
    static const QSet<QString> accepted{u"text"_s,     u"h1"_s,   u"h2"_s,    u"h3"_s,     u"bullet"_s,
                                        u"numbered"_s, u"todo"_s, u"quote"_s, u"callout"_s};
    return accepted.contains(kind) ? kind : u"text"_s;
}

QJsonArray transcriptPageBlocks(const QList<TranscriptBlock> &blocks)
{
    QJsonArray page;
    for (const TranscriptBlock &block : blocks)
        page.append(PageBlock::make(transcriptBlockKind(block.kind), escapeTranscriptText(block.text)).toJson());
    return page;
}

QJsonArray mergeTranscriptBlocks(const QJsonArray &page, const QJsonArray &added,
                                 const std::optional<QString> &afterBlockId)
{
    if (isBlankPage(page))
        return added;
    const qsizetype anchor = afterBlockId ? RecordReferences::indexOfId(page, *afterBlockId) : -1;
    QJsonArray merged = page;
    qsizetype at = anchor < 0 ? merged.size() : anchor + 1;
    for (const QJsonValue &block : added)
        merged.insert(at++, block);
    return merged;
}

std::optional<QString> saveTranscript(Store &store, const TranscriptSavePayload &payload)
{
    if (store.isClosed() || !store.hasState())
        return std::nullopt;
    const QJsonArray folders = store.data().value(u"vuvodozu").toArray();
    QJsonObject space = payload.folderID ? folderWithId(folders, *payload.folderID) : QJsonObject();
    if (space.isEmpty()) {
        const QJsonArray ordinary = projectSpaceEntries(folders);
        if (ordinary.isEmpty())
            return std::nullopt;
        space = ordinary.first().toObject();
    }
    const QString spaceId = space.value(u"id").toString();
    const QString spaceName = space.value(u"name").toString();
    if (spaceId.isEmpty() || store.editRefusal(spaceId))
        return std::nullopt;

    const QJsonArray blocks = transcriptPageBlocks(payload.blocks);

    if (payload.pageID) {
        if (const auto page = rawItem(store, spaceId, *payload.pageID)) {
            const QString pageTitle = page->value(u"title").toString();
            const StoreSteps::StepInfo info{u"Save Transcript"_s, u"Saved transcript into: "_s + pageTitle,
                                            EntryTarget{u"workspace"_s, *payload.pageID}, std::nullopt};
            const bool saved = StoreSteps::recorded(store, info, [&] {
                return fillPage(store, spaceId, *payload.pageID, blocks, payload.afterBlockID, true, payload.record);
            });
            if (!saved)
                return std::nullopt;
            return u"into "_s + quoted(pageTitle) + u" in "_s + quoted(spaceName);
        }
    }

    // Adding the page and filling it are two edits; as one step, one undo
    // takes the whole transcript page away.
    const StoreSteps::StepInfo info{u"Save Transcript"_s, u"Saved transcript: "_s + payload.title, std::nullopt,
                                    std::nullopt};
    const bool saved = StoreSteps::recorded(store, info, [&] {
        const auto pageId = newWorkspaceItemID(store, spaceId, u"page"_s, payload.title, std::nullopt);
        return pageId && fillPage(store, spaceId, *pageId, blocks, std::nullopt, false, payload.record);
    });
    if (!saved)
        return std::nullopt;
    return u"in "_s + quoted(spaceName) + u" as a page: "_s + quoted(payload.title);
}

int makeTranscriptTasks(Store &store, const QStringList &lines, const std::optional<QString> &spaceId,
                        const QStringList &visibleCategories)
{
    if (store.isClosed() || !store.hasState())
        return 0;
    std::optional<QString> space;
    if (spaceId && store.currentRecord(u"vuvodozu", *spaceId))
        space = spaceId;
    if (store.editRefusal(space))
        return 0;

    ItemDraft draft;
    draft.kind = QuickAdd::Kind::task;
    draft.category = Category{transcriptTaskCategory(visibleCategories)};
    draft.marfoldId = space;
    draft.currency = localCurrency();

    int made = 0;
    for (const QString &line : lines) {
        const QString title = leadingCharacters(line.trimmed(), kLongestTaskTitle);
        if (title.isEmpty())
            continue;
        draft.title = title;
        const AddOutcome added = addTask(store, draft, title);
        if (added && *added && !(*added)->isEmpty())
            ++made;
    }
    return made;
}

} // namespace vuvodozu
