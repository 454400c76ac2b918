/*
 * Parses schedule dates and times with anchored regular expressions, then lets QDate and QTime
 * reject values outside the calendar or clock.
 */
#include "project/scheduletext.h"

#include <QRegularExpression>

namespace dotsign {

std::optional<QDate> parseScheduleDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,4})[-/.](\\d{1,2})[-/.](\\d{1,2})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // "2009-02-30" matches the pattern but gives an invalid QDate, so nothing is returned; "9-5-5"
    // is the year 9.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QTime> parseScheduleTime(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Without seconds the third capture is empty and toInt gives 0, so "17:30" becomes 17:30:00;
    // "24:00" is invalid.
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

} // namespace dotsign
