#pragma once

// The one editing form of every kind of source: how a stored record becomes
// a draft, how a draft is written back, what must hold before it is stored,
// and how its content follows when the source changes kind.

#include "model/SourceKind.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace vuvodozu {

// One labelled line of an account or personal detail. Equal (and hashed)
// by label and value only: the id just tells lines apart in an editor.
struct SourceField
{
    QUuid id = QUuid::createUuid();
    QString label;
    QString value;

    friend bool operator==(const SourceField &a, const SourceField &b)
    {
        return a.label == b.label && a.value == b.value;
    }
};

size_t qHash(const SourceField &field, size_t seed = 0);

struct SourceDraft
{
    QString label;
    QString note;
    QString subtitle;
    QString address;
    QString hours;
    QString icon;
    QString url;
    QString urlLabel;
    QList<SourceField> fields;
    QString value;
    QString holder;
    QString iban;
    QString bic;
    QString bank;
    QString requirement;
    QString status;
    QString dueAt;
    QString domain;
    QString bundleId;

    friend bool operator==(const SourceDraft &, const SourceDraft &) = default;

    // Keys the kind does not use, and values that are not text, read empty.
    // Nothing is trimmed. A document without a text status reads "missing".
    static SourceDraft fromRecord(const QJsonObject &record, SourceKind kind);
    // Writes the kind's keys (trimmed) into the record; keys it does not own
    // ("id", "shelf", "attachments", ...) stay as they are.
    void writeRecord(SourceKind kind, QJsonObject &record) const;
    // The trimmed text under the key, or no key when it trims to empty.
    static void setOptionalText(QJsonObject &record, const QString &key, const QString &text);
    // The stored form of one field line: the first unused old object with
    // the same label is kept (so its other keys survive) and marked used.
    // None when label and value are both blank.
    static std::optional<QJsonObject> storedField(const SourceField &field, const QJsonArray &oldFields,
                                                  QSet<qsizetype> &usedIndexes);
    // The sentence that says why the draft may not be stored, or none.
    [[nodiscard]] std::optional<QString> problem(SourceKind kind) const;

    // The draft broken into labelled rows, for moving it to another kind.
    QList<SourceField> rows() const;
    // The draft's content for another kind: rows the kind can use fill its
    // members, the rest become fields (accounts) or note lines.
    SourceDraft converted(SourceKind target) const;
    // Adds a row with a new id when the trimmed value is not empty.
    static void addRow(QList<SourceField> &rows, const QString &label, const QString &value);
    // The value of the first row that passes, which leaves the list; none
    // (and no change) when no row passes.
    static std::optional<QString> takeRow(QList<SourceField> &rows, const std::function<bool(const SourceField &)> &test);
};

size_t qHash(const SourceDraft &draft, size_t seed = 0);

// True when the trimmed, lower-cased text starts with "http://" or "https://".
bool isWebAddress(const QString &text);
// True for text that reads as "street number, postcode town".
bool looksLikePostalAddress(const QString &text);

} // namespace vuvodozu
