#include "store/ReviewDecisions.h"

#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QStringList kSkippedPath{u"review"_s, u"skipped"_s};
const QStringList kApartPath{u"review"_s, u"tasksApart"_s};
const QStringList kRejectedPath{u"review"_s, u"rejected"_s};
const QStringList kDismissedPath{u"review"_s, u"newSenders"_s, u"dismissed"_s};

// The text elements of an array value; anything else reads as empty.
QStringList textsOf(const std::optional<QJsonValue> &value)
{
    QStringList texts;
    if (!value || !value->isArray())
        return texts;
    for (const QJsonValue &element : value->toArray()) {
        if (element.isString())
            texts.append(element.toString());
    }
    return texts;
}

QJsonObject withPath(const QJsonObject &object, const QStringList &path, qsizetype depth,
                     const std::optional<QJsonValue> &value)
{
    QJsonObject copy = object;
    const QString &key = path.at(depth);
    if (depth == path.size() - 1) {
        if (!value || value->isNull() || value->isUndefined())
            copy.remove(key);
        else
            copy.insert(key, *value);
        return copy;
    }
    copy.insert(key, withPath(copy.value(key).toObject(), path, depth + 1, value));
    return copy;
}

} // namespace

ReviewSkips ReviewSkips::fromJson(const QJsonValue &value)
{
    ReviewSkips skips;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject mark = it.value().toObject();
        const QJsonValue signature = mark.value(u"sig"_s);
        if (!signature.isString())
            continue;
        skips.marks.insert(it.key(), Mark{signature.toString(), mark.value(u"at"_s).toString()});
    }
    return skips;
}

QJsonObject ReviewSkips::toJson() const
{
    QJsonObject object;
    for (auto it = marks.begin(); it != marks.end(); ++it)
        object.insert(it.key(), QJsonObject{{u"sig"_s, it->signature}, {u"at"_s, it->at}});
    return object;
}

std::optional<QJsonValue> settingAt(const QJsonObject &settings, const QStringList &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QJsonObject object = settings;
    for (qsizetype i = 0; i < path.size() - 1; ++i) {
        const QJsonValue step = object.value(path.at(i));
        if (!step.isObject())
            return std::nullopt;
        object = step.toObject();
    }
    const QJsonValue value = object.value(path.last());
    if (value.isUndefined())
        return std::nullopt;
    return value;
}

void setSettingAt(QJsonObject &settings, const QStringList &path, const std::optional<QJsonValue> &value)
{
    if (path.isEmpty())
        return;
    settings = withPath(settings, path, 0, value);
}

QString reviewPairKey(const QString &first, const QString &second)
{
    return first < second ? first + u'|' + second : second + u'|' + first;
}

void reviewStep(Store &store, const QString &title, const std::optional<QString> &summary,
                const std::function<void(QJsonObject &settings)> &edit)
{
    StoreSteps::StepInfo info{title, summary.value_or(title), std::nullopt, std::nullopt};
    StoreSteps::record(store, info, [&store, &edit] {
        store.changeSettings([&edit](QJsonObject &tree) {
            QJsonObject settings = tree.value(u"settings"_s).toObject();
            edit(settings);
            tree.insert(u"settings"_s, settings);
        });
    });
}

void skipReviewItem(Store &store, const ReviewItem &item, const std::optional<QSet<QString>> &listed,
                    const QDateTime &now)
{
    const QString at = storedDateTimeText(now);
    reviewStep(store, u"Skip"_s, u"Skipped “"_s + item.title + u"” in Review"_s,
               [item, listed, at](QJsonObject &settings) {
                   ReviewSkips skips = ReviewSkips::fromJson(settingAt(settings, kSkippedPath).value_or(QJsonValue()));
                   skips.marks.insert(item.id, ReviewSkips::Mark{item.signature, at});
                   if (listed)
                       skips.marks.removeIf([&](const auto &mark) {
                           return mark.key() != item.id && !listed->contains(mark.key());
                       });
                   setSettingAt(settings, kSkippedPath, skips.toJson());
               });
}

void bringBackReviewItem(Store &store, const QString &itemId)
{
    bringBackReviewItems(store, {itemId});
}

void bringBackReviewItems(Store &store, const QStringList &itemIds)
{
    if (itemIds.isEmpty())
        return;
    const QString summary = itemIds.size() == 1
                                ? u"Brought back a skipped item in Review"_s
                                : u"Brought back "_s + QString::number(itemIds.size()) + u" skipped items in Review"_s;
    reviewStep(store, u"Bring Back"_s, summary, [itemIds](QJsonObject &settings) {
        for (const QString &id : itemIds)
            setSettingAt(settings, kSkippedPath + QStringList{id}, std::nullopt);
    });
}

void keepReviewItemsApart(Store &store, const QString &first, const QString &second)
{
    const QString key = reviewPairKey(first, second);
    reviewStep(store, u"Keep Both"_s, u"Kept two items apart in Review"_s, [key](QJsonObject &settings) {
        QStringList apart = textsOf(settingAt(settings, kApartPath));
        if (apart.contains(key))
            return;
        apart.append(key);
        setSettingAt(settings, kApartPath, QJsonArray::fromStringList(apart));
    });
}

void rejectSuggestions(Store &store, const QList<ReviewFinding> &findings)
{
    const StoreSteps::StepInfo info{u"Reject Suggestions"_s,
                                    u"Rejected "_s + QString::number(findings.size()) + u" suggestions"_s,
                                    std::nullopt, std::nullopt};
    StoreSteps::record(store, info, [&store, &findings] {
        for (const ReviewFinding &finding : findings) {
            if (finding.proposal)
                rejectSuggestion(store, *finding.proposal, finding.items.value(0));
        }
    });
}

void rejectSuggestion(Store &store, const QString &proposalId, const QString &title)
{
    const QString at = storedDateTimeText(store.now());
    reviewStep(store, u"Reject Suggestion"_s, u"Rejected the suggestion for “"_s + title + u"”"_s,
               [proposalId, at](QJsonObject &settings) {
                   setSettingAt(settings, kRejectedPath + QStringList{proposalId}, QJsonValue(at));
               });
}

void dismissNewSender(Store &store, const QString &senderKey, const QString &senderName)
{
    reviewStep(store, u"Dismiss Sender"_s, u"Stopped suggesting “"_s + senderName + u"” as a new sender"_s,
               [senderKey](QJsonObject &settings) {
                   QStringList dismissed = textsOf(settingAt(settings, kDismissedPath));
                   dismissed.removeAll(senderKey);
                   dismissed.append(senderKey);
                   if (dismissed.size() > kDismissedSendersLimit)
                       dismissed = dismissed.mid(dismissed.size() - kDismissedSendersLimit);
                   setSettingAt(settings, kDismissedPath, QJsonArray::fromStringList(dismissed));
               });
}

QSet<QString> reviewKeptApart(const Store &store)
{
    const QStringList texts = textsOf(store.setting(kApartPath));
    return QSet<QString>(texts.begin(), texts.end());
}

QSet<QString> reviewRejected(const Store &store)
{
    const auto value = store.setting(kRejectedPath);
    if (!value || !value->isObject())
        return {};
    const QStringList keys = value->toObject().keys();
    return QSet<QString>(keys.begin(), keys.end());
}

} // namespace vuvodozu
