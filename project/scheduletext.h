#pragma once
// The schedule's dates and slot times as the project stores them: dates like
// "2009-05-05", times like "17:30:00". Older files and hand edits also use
// "/" or "." between the parts of a date, one-digit parts, and times without
// seconds. The download reads them with these functions, and so does the
// pre-send check, so that a text the check passes is one the download sends.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace dotsign {

// Year, month and day separated by "-", "/" or "."; blanks around are ignored.
// Empty when the text is no date of the calendar.
std::optional<QDate> parseScheduleDate(const QString& text);

// Hour and minute with optional seconds, separated by ":"; blanks around are
// ignored. Empty when the text is no time of day.
std::optional<QTime> parseScheduleTime(const QString& text);

} // namespace dotsign
