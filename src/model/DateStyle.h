#pragma once

// How instants are written for people: a row of a list, a detail line or a
// time alone, with days near today named relatively.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace vuvodozu::DateStyle {

enum class Shape { row, rowTime, detail, detailTime, time };

// The instant in the shape, in the given zone and locale. With `relative`,
// yesterday, today and tomorrow are named instead of written as dates;
// `lowercase` lower-cases those names for use inside a sentence.
QString text(Shape shape, const QDateTime &instant, bool relative, bool lowercase, const QDateTime &now,
             const QLocale &locale = QLocale(), const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace vuvodozu::DateStyle
