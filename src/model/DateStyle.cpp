#include "model/DateStyle.h"

using namespace Qt::StringLiterals;

namespace vuvodozu::DateStyle {

namespace {

std::optional<QString> relativeDay(QDate day, QDate today)
{
    switch (today.daysTo(day)) {
    case -1:
        return u"Yesterday"_s;
    case 0:
        return u"Today"_s;
    case 1:
        return u"Tomorrow"_s;
    default:
        return std::nullopt;
    }
}

QString dayText(Shape shape, QDate day, QDate today, const QLocale &locale)
{
    const bool sameYear = day.year() == today.year();
    switch (shape) {
    case Shape::row:
    case Shape::rowTime:
        return locale.toString(day, sameYear ? u"d MMM"_s : u"d MMM yyyy"_s);
    case Shape::detail:
    case Shape::detailTime:
        return locale.toString(day, sameYear ? u"ddd d MMMM"_s : u"ddd d MMMM yyyy"_s);
    case Shape::time:
        return {};
    }
    return {};
}

} // namespace

QString text(Shape shape, const QDateTime &instant, bool relative, bool lowercase, const QDateTime &now,
             const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime local = instant.toTimeZone(zone);
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    if (shape == Shape::time)
        return time;

    const QDate today = now.toTimeZone(zone).date();
    QString day;
    if (relative) {
        if (const auto name = relativeDay(local.date(), today))
            day = lowercase ? name->toLower() : *name;
    }
    if (day.isEmpty())
        day = dayText(shape, local.date(), today, locale);

    const bool withTime = shape == Shape::rowTime || shape == Shape::detailTime;
    return withTime ? day + u", "_s + time : day;
}

} // namespace vuvodozu::DateStyle
