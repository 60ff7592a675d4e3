#pragma once

// The small content records a marfold keeps inline: required papers,
// accounts and personal details, links, practical items, important dates,
// places, facts and apps, and the outside resources of the document.
//
// Every key is required or strict optional: a missing or mistyped required
// key, or a mistyped optional one, fails the record (and the list holding it);
// a missing or null optional key is absent and is written back as no key.
// Nothing is coerced: a number stored as text fails, and so does a text
// stored as a number. The only repair is the status of a paper: an unknown
// status text reads as `missing`.
//
// "shelf", where a record has it, names the source section the record is
// filed under and takes precedence over sorting by content;
// "workspaceFolder" is the workspace folder holding the record's card
// (absent: the top level).

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace vuvodozu {

// Whether a required paper is at hand.
enum class DocumentStatus { missing, have, submitted, notNeeded };

inline constexpr std::array<DocumentStatus, 4> kDocumentStatuses = {
    DocumentStatus::missing, DocumentStatus::have, DocumentStatus::submitted, DocumentStatus::notNeeded};

// Exact, case-sensitive match of the stored text; no fallback.
std::optional<DocumentStatus> documentStatusFromRaw(QStringView raw);
// The stored text: "missing", "have", "submitted", "not_needed".
QString rawValue(DocumentStatus status);

// One stored file of a required paper.
struct DocumentAttachment
{
    QString kind;
    QString label;
    QString url;
    std::optional<qint64> sizeBytes; // a fractional size fails the read

    static DocumentAttachment fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const DocumentAttachment &, const DocumentAttachment &) = default;
};

// A paper the matter needs ("documents" of a marfold).
struct RequiredDocument
{
    QString id;
    QString label;
    std::optional<QString> requirement;
    // "status" must be a text; a text that is not one of the stored texts
    // reads as `missing`.
    DocumentStatus status = DocumentStatus::missing;
    std::optional<QString> dueAt; // stored date text
    std::optional<QString> note;
    std::optional<QList<DocumentAttachment>> attachments;
    // Documents with one equal non-empty paperId are the same physical paper.
    std::optional<QString> paperId;
    std::optional<QString> workspaceFolder;

    static RequiredDocument fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const RequiredDocument &, const RequiredDocument &) = default;
};

// One labelled value of an account.
struct AccountField
{
    QString label;
    QString value;
    std::optional<bool> copyable;

    static AccountField fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AccountField &, const AccountField &) = default;
};

// An outside account or a personal detail ("accounts" of a marfold); the
// shelf "personal" makes it a personal detail, "account" an outside account.
struct AccountInfo
{
    QString id;
    QString service;
    std::optional<QString> description;
    QList<AccountField> fields; // required; an empty list is valid and written as []
    std::optional<QString> portalUrl;
    std::optional<QString> portalLabel;
    std::optional<QString> note;
    std::optional<QString> shelf;
    std::optional<QString> workspaceFolder;

    static AccountInfo fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AccountInfo &, const AccountInfo &) = default;
};

// A web link of a marfold ("webLinks").
struct MarfoldLink
{
    QString id;
    QString label;
    QString url;
    std::optional<QString> description;
    std::optional<QString> shelf;
    std::optional<QString> workspaceFolder;

    static MarfoldLink fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const MarfoldLink &, const MarfoldLink &) = default;
};

// A piece of practical information ("practical"). `whereAt` is stored under
// the key "where"; a key "whereAt" is not read and never written.
struct PracticalItem
{
    QString id;
    QString label;
    std::optional<QString> whereAt;
    std::optional<QString> hours;
    std::optional<QString> detail;
    std::optional<QString> icon;
    std::optional<QString> shelf;
    std::optional<QString> workspaceFolder;

    static PracticalItem fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const PracticalItem &, const PracticalItem &) = default;
};

// A date that matters to the folder ("dates"); `at` is kept as stored and
// parsed where it is used.
struct ImportantDate
{
    QString id;
    QString label;
    QString at;
    std::optional<QString> kind;
    std::optional<QString> note;

    static ImportantDate fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const ImportantDate &, const ImportantDate &) = default;
};

// A place with its address ("places").
struct Place
{
    QString id;
    QString label;
    QString address;
    std::optional<QString> note;
    std::optional<QString> workspaceFolder;

    static Place fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const Place &, const Place &) = default;
};

// A labelled fact ("facts" of a marfold or an action bundle). `recordID` is
// stored under the key "id" and may be absent; a key "recordID" is not read.
struct Fact
{
    QString label;
    QString value;
    std::optional<QString> note;
    std::optional<QString> shelf;
    std::optional<QString> recordID;
    std::optional<QString> workspaceFolder;

    static Fact fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const Fact &, const Fact &) = default;
};

// An app or online service used for the folder ("apps"); it carries no
// shelf and no workspace folder: an app stays on the top level.
struct MarfoldApp
{
    QString id;
    QString name;
    std::optional<QString> url;
    std::optional<QString> domain;
    std::optional<QString> bundleId;
    std::optional<QString> purpose;
    // Ids of entries of the document's "resources"; a non-text element fails the app.
    std::optional<QStringList> resourceIds;

    static MarfoldApp fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const MarfoldApp &, const MarfoldApp &) = default;
};

// One item in an outside service that apps point to (the document's
// "resources" section).
struct ExternalResource
{
    QString id;
    QString label;
    QString url;
    std::optional<QString> provider;
    std::optional<QString> kind;

    static ExternalResource fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const ExternalResource &, const ExternalResource &) = default;
};

} // namespace vuvodozu
