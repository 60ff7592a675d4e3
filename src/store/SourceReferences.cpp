#include "store/SourceReferences.h"

#include "store/ActionBundle.h"
#include "store/FolderContent.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/WorkTask.h"

#include <QHashFunctions>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kSeparator = u" › "_s;

bool isArrayOfObjects(const QJsonValue &value)
{
    return RecordReferences::listOfObjects(value).has_value();
}

std::optional<QString> textId(const QJsonObject &object)
{
    const QJsonValue id = object.value(u"id"_s);
    return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

// Documents always live in a folder, so a ref without one matches nothing.
bool pointsAt(const std::optional<CarryDocument> &document, const SourceRef &ref)
{
    return document && ref.marfoldId && document->marfoldId == *ref.marfoldId && document->documentId == ref.id;
}

} // namespace

QString sourceRefId(const SourceRef &ref)
{
    return rawValue(ref.kind) + u"|"_s + ref.marfoldId.value_or(u"-"_s) + u"|"_s + ref.id;
}

SourceRef factRef(const Fact &fact, const std::optional<QString> &marfoldId)
{
    return SourceRef{SourceKind::fact, marfoldId, fact.recordID.value_or(kLabelReference.toString() + fact.label)};
}

size_t qHash(const SourceRef &ref, size_t seed)
{
    return qHashMulti(seed, rawValue(ref.kind), ref.marfoldId.has_value(), ref.marfoldId.value_or(QString()), ref.id);
}

QString rawValue(SourceReference::Kind kind)
{
    switch (kind) {
    case SourceReference::Kind::payment:
        return u"payment"_s;
    case SourceReference::Kind::step:
        return u"step"_s;
    case SourceReference::Kind::carry:
        return u"carry"_s;
    }
    return {};
}

size_t qHash(const SourceReference &reference, size_t seed)
{
    return qHashMulti(seed, rawValue(reference.kind), reference.list, reference.id, reference.title);
}

std::optional<qsizetype> recordIndex(const QJsonArray &list, const SourceRef &ref)
{
    return sourceRecordIndex(list, ref.id);
}

std::optional<QJsonObject> sourceRecord(const Store &store, const SourceRef &ref)
{
    const QJsonObject data = store.data();
    if (ref.kind == SourceKind::bank) {
        const QJsonValue accounts = data.value(u"accounts"_s);
        if (!isArrayOfObjects(accounts))
            return std::nullopt;
        for (const QJsonValue &account : accounts.toArray()) {
            if (textId(account.toObject()) == ref.id)
                return account.toObject();
        }
        return std::nullopt;
    }
    const QJsonValue folders = data.value(u"vuvodozu"_s);
    if (!isArrayOfObjects(folders))
        return std::nullopt;
    for (const QJsonValue &folderValue : folders.toArray()) {
        // The first folder with the ref's id wins; a ref without one names
        // the first folder stored without an id.
        const QJsonObject folder = folderValue.toObject();
        if (textId(folder) != ref.marfoldId)
            continue;
        const QJsonValue list = folder.value(listKey(ref.kind));
        if (!isArrayOfObjects(list))
            return std::nullopt;
        const auto index = recordIndex(list.toArray(), ref);
        if (!index)
            return std::nullopt;
        return list.toArray().at(*index).toObject();
    }
    return std::nullopt;
}

QList<SourceReference> sourceReferences(const Store &store, const SourceRef &ref)
{
    QList<SourceReference> references;
    if (ref.kind == SourceKind::document) {
        for (const WorkTask &task : store.tasks()) {
            for (const TaskStep &step : task.steps.value_or(QList<TaskStep>())) {
                if (pointsAt(step.documentRef, ref))
                    references.append({SourceReference::Kind::step, u"tasks"_s, task.id, task.title + kSeparator + step.title});
            }
        }
        const auto &state = store.state();
        if (state && state->data.bundles) {
            for (const ActionBundle &plan : *state->data.bundles) {
                for (const CarryItem &item : plan.carry.value_or(QList<CarryItem>())) {
                    if (pointsAt(item.documentRef, ref))
                        references.append(
                            {SourceReference::Kind::carry, u"bundles"_s, plan.id, plan.title + kSeparator + item.label});
                }
            }
        }
        return references;
    }
    if (ref.kind == SourceKind::bank) {
        // Bank accounts belong to no folder: the ref's folder plays no part.
        for (const CostItem &cost : store.costs()) {
            if (cost.payment && cost.payment->accountId == ref.id)
                references.append({SourceReference::Kind::payment, u"costs"_s, cost.id, cost.label});
        }
    }
    return references;
}

} // namespace vuvodozu
