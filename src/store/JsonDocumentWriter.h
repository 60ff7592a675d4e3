#pragma once

// The writer of the state document: pretty-printed with two-space indents,
// keys sorted, slashes not escaped, text as UTF-8, integers as integers and
// other numbers in their shortest form that reads back to the same value.
// What it writes, read back and written again, is byte for byte the same.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>

namespace vuvodozu {

// The sentence shown when a tree holds a number JSON cannot carry.
QString unsaveableValueMessage();

// Refuses a tree that holds NaN, an infinity or an undefined value, with
// unsaveableValueMessage(); such values are never turned into null.
std::expected<QByteArray, QString> writeJsonDocument(const QJsonObject &tree);
std::expected<QByteArray, QString> writeJsonDocument(const QJsonValue &value);

// The compact form: same rules, no white space.
std::expected<QByteArray, QString> writeCompactJson(const QJsonValue &value);

} // namespace vuvodozu
