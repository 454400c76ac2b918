#pragma once
// The service's journal: what it sent where and when, with the outcome, and
// every change made through the page. One JSON object per line, appended,
// in the project folder (".dotsign-service.journal"), so a person can read
// it with `tail` and a script with a JSON reader. Past 1 MB the file is
// renamed to ".1" (replacing the older one) and a new one is started.
//
// A send line: {"time","kind":"send","sign",
//               "outcome":"done|unconfirmed|failed|skipped",
//               "message","durationMs","trigger","digest"}
// "unconfirmed": the frames went out but the card left some unanswered; the
// digest stays empty, as for a failure, and the sign is sent to again.
// A change line: {"time","kind":"change","origin","program","zone",
//                 "oldLength","newLength"}

#include "project/status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <map>

namespace dotsign {

extern const char* const kJournalFileName; // ".dotsign-service.journal"
constexpr qint64 kJournalRotateBytes = 1024 * 1024;

class Journal
{
public:
    explicit Journal(QString path) : m_path(std::move(path)) {}
    // The journal of the project whose file is `projectFile`.
    static QString pathFor(const QString& projectFile);
    const QString& path() const { return m_path; }

    // Appends one line; `record` gets its "time" (UTC, ISO with milliseconds)
    // when it has none. A line that cannot be written now (no file
    // descriptor left, a full disk) is kept and written before the next
    // one; at most kMaxPendingLines wait, the oldest going first.
    Status append(QJsonObject record);

    // The latest send line of every sign named in the journal (the rotated
    // file first, then the current one), by sign name. Lines that cannot be
    // read are passed over.
    static std::map<QString, QJsonObject> latestPerSign(const QString& path);
    // The latest send line per sign whose outcome was "done".
    static std::map<QString, QJsonObject> latestDonePerSign(const QString& path);
    // The latest state a site's agent reported of each of its signs ("remote" lines).
    static std::map<QString, QJsonObject> latestRemotePerSign(const QString& path);

    static constexpr int kMaxPendingLines = 1000;

private:
    QString m_path;
    QList<QByteArray> m_pending; // lines not yet written, in order
};

} // namespace dotsign
