#pragma once

// The conversations the program tracks: mail threads that were looked at,
// sorted into a status, summarised and perhaps tied to a marfold, a task or
// a cost.

#include "store/TaskParts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace vuvodozu {

enum class MailStatus { needsAction, needsReply, waiting, info, done, ignore, resolved };

inline constexpr std::array<MailStatus, 7> kAllMailStatuses = {
    MailStatus::needsAction, MailStatus::needsReply, MailStatus::waiting, MailStatus::info,
    MailStatus::done,        MailStatus::ignore,     MailStatus::resolved,
};

// Exact, case-sensitive match of the raw values; labels and other texts give none.
std::optional<MailStatus> mailStatusFromRaw(QStringView raw);
QString rawValue(MailStatus status);
QString label(MailStatus status);
// The icon's system symbol name; done and resolved share "checkmark.circle".
QString symbol(MailStatus status);

// A status read tolerantly from a single JSON value. Reading never fails:
// anything but the exact raw value of a status (null, a number, a label)
// gives a wrapper with no status, which is written back as null.
struct LenientStatus
{
    std::optional<MailStatus> status;

    static LenientStatus fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    friend bool operator==(const LenientStatus &, const LenientStatus &) = default;
};

struct MailThread
{
    QString id;
    std::optional<QString> account;
    QString sender;
    QString subject;
    std::optional<QString> lastAt;
    // A text that is no raw value reads as info; a value that is not a text
    // fails the thread.
    std::optional<MailStatus> status;
    std::optional<QString> summary;
    std::optional<QString> marfoldId;
    std::optional<QString> origin;
    std::optional<QList<ItemSource>> sources;
    std::optional<QStringList> messageIds;
    std::optional<QString> suggestedAction;
    std::optional<QString> taskId;
    std::optional<QString> costId;
    std::optional<QString> classifiedAt;
    // Missing or null is absent; any other value reads as a wrapper, with no
    // status when it is not a raw value, and never fails the thread.
    std::optional<LenientStatus> manualStatus;

    // "id", "sender" and "subject" are required texts; every other key is
    // strict optional. A source that fails fails the thread.
    static MailThread fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The display name before the first "<" (spaces and tabs trimmed); the
    // whole stored sender when there is no "<" or nothing but blanks before it.
    QString senderName() const;

    friend bool operator==(const MailThread &, const MailThread &) = default;
};

} // namespace vuvodozu
