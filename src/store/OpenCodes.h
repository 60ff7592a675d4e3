#pragma once

// Access codes that open a project on its web page, and the browser flags of
// many projects at once.
//
// A project's "webCodes" holds its code entries; "webCodesRetired" holds the
// record names of codes taken away, so their published copies can be
// withdrawn. Every code edit goes through editProject(): one undoable
// change-log entry, asked of the edit gate of the project's home folder.
//
// Codes are secrets: nothing here logs them.

#include "store/ProjectEdits.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

namespace ProjectOpenCode {

enum class Kind { general, personal };
QString rawValue(Kind kind);

// Crockford's Base32 symbols: no I, L, O or U.
inline const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
// Symbols in a generated code; formatted it is 24 characters long.
constexpr qsizetype kGeneratedSymbols = 20;
// Retired names kept per project, newest last.
constexpr qsizetype kRetiredLimit = 64;
// Names of published copies: "c-" and 32 lower-case hexadecimal characters.
constexpr qsizetype kRecordNameLength = 34;

inline const QString kInUseRefusal = QStringLiteral("This code is already in use — choose another.");
inline const QString kWeakCodeRefusal = QStringLiteral("This code is too easy to guess — choose another.");

// The code in upper case in groups of four joined by "-". Spaces and dashes
// are dropped, lower case is read as upper case, and I, L and O are read as
// 1, 1 and 0. None unless exactly 20 symbols of the alphabet remain.
std::optional<QString> format(QStringView text);

// The text compatibility-folded and lower-cased, without spaces and dashes.
// None when any character other than a letter or digit is left, or when
// fewer than 8 or more than 64 remain.
std::optional<QString> normalizeCustomCode(QStringView text);

// The name of the code's published copy: the same for every way of typing
// one code (case, separators, a generated code typed as a custom one). None
// when the text is neither a generated nor a custom code.
std::optional<QString> recordName(QStringView code);

// The stored retired names of a project object that have the form of a
// record name, in stored order.
QStringList storedRetiredNames(const QJsonObject &project);
// The record name of an entry's "code" alone; empty without one.
QStringList retiredNames(const QJsonObject &entry);

// A refusal for a typed custom code, or none. Texts that are not custom
// codes are not refused: callers give those a random code. A custom code is
// in use when any entry of any project (but `ignoreEntryId`), or any retired
// name, derives the same record name.
std::optional<QString> validateCustomCode(QStringView code, const QJsonObject &data,
                                          const std::optional<QString> &ignoreEntryId);

// The trimmed name cut to 80 characters; none when empty, not a text, or
// holding an at sign.
std::optional<QString> cleanName(const QJsonValue &value);

// "Never expires" without a date; "Expired <date>" when the date is not
// later than now; else "Expires <date>".
QString expiryText(const std::optional<QDateTime> &expires, const QDateTime &now,
                   const QLocale &locale = QLocale(), const QTimeZone &zone = QTimeZone::systemTimeZone());
// How "expires" is stored: UTC to the second, "2026-03-05T14:07:00Z".
QString expiryStamp(const QDateTime &instant);

// Where random bytes come from; the system's secure source by default.
using ByteSource = std::function<QByteArray(qsizetype count)>;
// 20 symbols, each from the low 5 bits of 8 random bytes, formatted. Empty
// when the source gives no bytes.
QString randomCode(const ByteSource &source = {});
// {"id": "oc-<uuid>", "code", "kind"}; a random code when none is given (an
// empty "code" only when the random source failed).
QJsonObject newEntry(Kind kind, const std::optional<QString> &code = std::nullopt);

} // namespace ProjectOpenCode

// Edits a project's code entries in place: none means nothing changed,
// else the record names of codes taken away (possibly none). It must
// depend only on the entries it gets: it may run again when the store merges.
using CodeListChange = std::function<std::optional<QStringList>(QJsonArray &entries)>;

// One editProject() call over "webCodes" and "webCodesRetired". An empty
// list removes "webCodes". Retired names go to the end of "webCodesRetired"
// (moved there when already present), the oldest fall off past 64, and
// names a remaining entry still uses are not retired.
[[nodiscard]] ProjectEditResult editProjectCodes(Store &store, const QString &projectId,
                                                 const std::function<QString(const QString &name)> &summary,
                                                 const CodeListChange &change);

struct CustomCodeCheck
{
    // The normalised custom code; none for a blank text or one that is not
    // a custom code.
    std::optional<QString> code;
    // The refusal sentence when refused.
    std::optional<QString> refusal;
    bool refused() const { return refusal.has_value(); }
};
CustomCodeCheck checkCustomCode(const Store &store, const std::optional<QString> &typed,
                                const std::optional<QString> &entryId);

// On adds a general code at the front unless one exists; off removes the
// first general code.
[[nodiscard]] ProjectEditResult setProjectGeneralCode(Store &store, const QString &projectId, bool on);

struct PersonalCodeDraft
{
    QString name;
    std::optional<QString> email;
    std::optional<QString> memberId;
    // A typed custom code; none, or one that does not qualify, gets a random code.
    std::optional<QString> code;
    std::optional<QDateTime> expires;
};
// The new entry's id; none for a refused name or code, a missing project
// or a write that was not kept.
[[nodiscard]] ProjectWriteResult addPersonalCode(Store &store, const QString &projectId,
                                                 const PersonalCodeDraft &draft);

// A new code for the entry (the typed one, or random); a refused code, a
// missing entry or the same code again changes nothing.
[[nodiscard]] ProjectEditResult renewProjectCode(Store &store, const QString &projectId, const QString &entryId,
                                                 const std::optional<QString> &typed);
[[nodiscard]] ProjectEditResult removeProjectCode(Store &store, const QString &projectId, const QString &entryId);
// None removes the expiry.
[[nodiscard]] ProjectEditResult setProjectCodeExpiry(Store &store, const QString &projectId,
                                                     const QString &entryId,
                                                     const std::optional<QDateTime> &expires);

enum class FolderShareRole { owner, editor, viewer };

// What the browser switch needs of folder sharing and publishing.
struct WebToggleAccess
{
    // The user's role in the folder's share; none for an unshared folder.
    std::function<std::optional<FolderShareRole>(const std::optional<QString> &marfoldId)> role;
    // Why the folder's projects cannot be published now; none when they can.
    std::function<std::optional<QString>(const std::optional<QString> &marfoldId)> publishRefusal;
};

// The projects whose browser flag the all-projects switch would turn to
// `on`: those of unshared folders or folders the user owns, and for on only
// those that may be published. Folders the edit gate refuses are left out.
QStringList projectsForWebToggle(const Store &store, bool on, const WebToggleAccess &access);

// Sets "webVisible" of the listed projects in one store change with one
// entry per changed project; off also removes "webEditable". Projects the
// edit gate refuses are skipped. The number of projects changed.
[[nodiscard]] int setProjectsWebVisible(Store &store, const QStringList &projectIds, bool on);

} // namespace vuvodozu
