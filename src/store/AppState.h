#pragma once

// The typed view of the state document. It is read whole or not at all: one
// element that fails fails the reading, with the path of the bad value. The
// raw tree, not this view, is what the store writes back, so keys the view
// does not know survive every save.

#include "store/ActionBundle.h"
#include "store/Annotation.h"
#include "store/AuditEntry.h"
#include "store/CalendarEvent.h"
#include "store/CostItem.h"
#include "store/Discrepancy.h"
#include "store/FolderContent.h"
#include "store/JsonRead.h"
#include "store/MailThread.h"
#include "store/RecordList.h"
#include "store/Marfold.h"
#include "store/WorkTask.h"

#include <QByteArray>

namespace vuvodozu {

inline constexpr qint64 kCurrentSchemaVersion = 58;

// The typed sections of "data". An optional section is absent (key missing
// or null), empty, or filled; the three stay apart when written back. The
// lists share their records, so copying a section or the whole state is cheap.
struct AppData
{
    RecordList<WorkTask> tasks;
    RecordList<Marfold> vuvodozu;
    std::optional<RecordList<MailThread>> mail;
    std::optional<RecordList<CostItem>> costs;
    std::optional<RecordList<CalendarEvent>> events;
    std::optional<RecordList<Annotation>> annotations;
    std::optional<RecordList<EventAnnotation>> eventAnnotations;
    std::optional<RecordList<ExternalResource>> resources;
    std::optional<RecordList<BankAccount>> accounts;
    std::optional<RecordList<Discrepancy>> discrepancies;
    std::optional<RecordList<AuditEntry>> audit;
    std::optional<RecordList<ActionBundle>> bundles;

    static AppData fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

struct AppState
{
    // Taken as read: no version is refused and no migration is applied.
    qint64 schemaVersion = kCurrentSchemaVersion;
    AppData data;

    static AppState fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

// The document as parsed JSON: malformed or truncated text, or a top level
// that is not an object, gives an error naming where the text went wrong.
std::expected<QJsonObject, QString> parseStateDocument(const QByteArray &bytes);

struct ParsedStateDocument
{
    // The raw tree, or why the bytes are not a JSON object.
    std::expected<QJsonObject, QString> tree;
    // The typed view, or the first failure in document order (also set when
    // the tree failed).
    std::expected<AppState, QString> state;
};

// The raw tree and the typed view of a document's bytes at once. A large
// document is split along the lists in "data", whose parts are parsed and
// read on all cores; the outcome, errors included, is that of
// parseStateDocument followed by AppState::fromJson. Documents smaller than
// splitFrom bytes are parsed in one piece.
inline constexpr qsizetype kSplitDocumentsFrom = 1 << 20;
ParsedStateDocument parseAndReadStateDocument(const QByteArray &bytes, qsizetype splitFrom = kSplitDocumentsFrom);

// Parses and reads the typed view in one go.
std::expected<AppState, QString> readAppState(const QByteArray &bytes);

// The blank document of a new account: schema 58, thirteen empty lists in
// "data" (no "eventAnnotations") and an empty "settings".
QJsonObject blankStateDocument();

} // namespace vuvodozu
