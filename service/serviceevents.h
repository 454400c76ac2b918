#pragma once
// What the sign service does, as it happens: one stream of events.
//
// Subscribers: the journal (subscribeJournal in service/journalwriter.h
// writes every send, skip, page edit and note as a line; it is connected
// first, so a line is written before anyone else hears of the event), the
// tests, and next the broker that reports outcomes to remote sites. The
// page does not subscribe: it reads SignService::signs() when it is asked.
// Events are emitted on the service's thread, after the service's own state
// (signs()) shows them.

#include "download/screencontent.h"
#include "link/signconnection.h"
#include "service/roundplanner.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace dotsign {

// A sign's send ended.
struct SignSendEnded
{
    QString sign;
    SendOutcome outcome = SendOutcome::Failed;
    QString message; // the card's or the link's words, as the page shows them
    qint64 durationMs = 0;
    QString trigger;   // what started the send: "start", "file price.txt", "retry", "page send from …"
    QByteArray digest; // of what the sign holds now; empty unless done
};

// A zone's text was replaced from the page and saved.
struct ZoneEdited
{
    QString origin; // who asked, as the page names them
    int program = 0;
    int zone = 0;
    qsizetype oldLength = 0;
    qsizetype newLength = 0;
};

class ServiceEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A round sends the rendering with `digest` to `signs`.
    void roundStarted(const QStringList& signs, const QByteArray& digest);
    void signSendStarted(const QString& sign);
    void signFinished(const SignSendEnded& ended);
    // Every sign in the round has finished.
    void roundFinished();
    // A round sent nothing: `plan.skipReason` says why, `plan.signs` names
    // each sign with the trigger it would have been sent for.
    void roundSkipped(const RoundPlan& plan);
    // A round found the project's rendering fit to go out (read, checked):
    // what the signs are to show now, whether or not any local sign needs it.
    void rendered(const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest);
    // An adapter at the edge (the broker) has a line for the journal: a
    // publish to a site, a state reported by a sign at a site.
    void adapterLine(const QJsonObject& line);
    void zoneEdited(const ZoneEdited& edit);
    // Something the operator should know that belongs to no send (a sign
    // list that cannot be read).
    void note(const QString& message);
};

} // namespace dotsign
