#pragma once

// Printers and helpers shared by every test binary, so that failures show
// values and not bytes.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

QT_BEGIN_NAMESPACE
void PrintTo(const QString &value, std::ostream *os);
void PrintTo(const QByteArray &value, std::ostream *os);
void PrintTo(const QStringList &value, std::ostream *os);
void PrintTo(const QJsonValue &value, std::ostream *os);
void PrintTo(const QJsonObject &value, std::ostream *os);
void PrintTo(const QJsonArray &value, std::ostream *os);
void PrintTo(const QDateTime &value, std::ostream *os);
QT_END_NAMESPACE

namespace vuvodozu {

// Records print as the JSON they write, so a failed comparison shows values.
template<typename T>
    requires requires(const T &record) { record.toJson(); }
void PrintTo(const T &record, std::ostream *os)
{
    ::PrintTo(QJsonValue(record.toJson()), os);
}

} // namespace vuvodozu

namespace vuvodozu::test {

// Parses JSON text, failing the test on a syntax error.
QJsonValue parseJson(const QByteArray &text);
QJsonObject parseObject(const QByteArray &text);
// Reads a file below tests/fixtures.
QByteArray readFixture(const QString &name);
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

// The tree with the value at path replaced the way an edit does it: copies
// along the path, everything beside it still shared. "#n" steps into an array
// (n may be its size, to append).
QJsonValue edited(const QJsonValue &node, QStringList path, const QJsonValue &value);

} // namespace vuvodozu::test
