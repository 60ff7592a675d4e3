#pragma once

// Decisions taken in Review that change none of the user's records but are
// remembered so the queue stops offering the same thing: skips, items kept
// apart, rejected suggestions and dismissed new senders. All live in the
// settings under "review"; each decision is one undo step.
//
// Main thread only.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// The parts of a review item a decision uses.
struct ReviewItem
{
    QString id;
    QString title;
    QString signature; // changes when the item does, so a skip can lapse
};

// The parts of an AI finding a rejection uses.
struct ReviewFinding
{
    QStringList items;               // titles of the items it is about, in order
    std::optional<QString> proposal; // the proposal behind it
};

// Items skipped for now: "review" "skipped", item id -> {"sig", "at"}.
struct ReviewSkips
{
    struct Mark
    {
        QString signature;
        QString at; // empty when not stored
        friend bool operator==(const Mark &, const Mark &) = default;
    };
    QHash<QString, Mark> marks;

    // Entries that are no object with a text "sig" are passed over.
    static ReviewSkips fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

// The value at a path of nested objects; none once a step is missing or no object.
std::optional<QJsonValue> settingAt(const QJsonObject &settings, const QStringList &path);
// Writes at a path, making objects on the way (a non-object there becomes an
// empty one); none or null removes the last key.
void setSettingAt(QJsonObject &settings, const QStringList &path, const std::optional<QJsonValue> &value);

// "a|b" for either order of the two ids.
QString reviewPairKey(const QString &first, const QString &second);

// Runs the settings edit as one undo step, or inside the step or group
// already open.
void reviewStep(Store &store, const QString &title, const std::optional<QString> &summary,
                const std::function<void(QJsonObject &settings)> &edit);

// Skips the item with its current signature; with listed ids, marks of items
// no longer listed go (the new mark stays).
void skipReviewItem(Store &store, const ReviewItem &item, const std::optional<QSet<QString>> &listed,
                    const QDateTime &now);
void bringBackReviewItem(Store &store, const QString &itemId);
// An empty list makes no step.
void bringBackReviewItems(Store &store, const QStringList &itemIds);
void keepReviewItemsApart(Store &store, const QString &first, const QString &second);
// One step for the whole group; findings without a proposal are passed over.
void rejectSuggestions(Store &store, const QList<ReviewFinding> &findings);
void rejectSuggestion(Store &store, const QString &proposalId, const QString &title);
// Moves the sender to the end of the dismissed list, which keeps the last 500.
void dismissNewSender(Store &store, const QString &senderKey, const QString &senderName);
constexpr qsizetype kDismissedSendersLimit = 500;

QSet<QString> reviewKeptApart(const Store &store);
QSet<QString> reviewRejected(const Store &store);

} // namespace vuvodozu
