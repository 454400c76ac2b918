#pragma once
// Sending one project to many signs. The project is rendered once
// (renderScreen); then every chosen sign gets the same rendered programs
// through a connection of its own (link/signconnection.h), with frames
// carrying its own address and class rules, exactly as a download to that
// sign alone would build them. A control command (the communication test,
// power, brightness, the clock) goes to many signs the same way.
//
// Signs are grouped by line: a serial port or a network address. Each line
// runs on a thread of its own with its own event loop, where its exchanges
// wait for replies as they do in a single download; the signs of one line
// (cards at different addresses on one RS-485 line, or behind one serial
// device server) are served one after the other. A thread per line keeps the
// proven blocking exchange unchanged and lets slow lines wait side by side;
// the threads spend that time asleep in their event loops. A sign that fails
// does not stop the others; a cancel stops every line between two frames.

#include "download/download.h"
#include "download/sink.h"
#include "exchange/linktransport.h"
#include "fleet/signlist.h"
#include "link/signconnection.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace dotsign {

// How the send to one sign ended.
struct SignOutcome
{
    // Done, Unconfirmed and Failed are the connection's SendOutcome.
    enum State { Waiting, Sending, Done, Unconfirmed, Failed, Cancelled };
    QString name;
    State state = Waiting;
    // Why it failed or is unconfirmed (what the card left unanswered first);
    // notes that did not stop it.
    QString message;
    qint64 elapsedMs = 0;
    qint64 estimateMs = 0; // the longest the send should take at the sign's speed
    // What the sign's connection counted: the frames sent and acknowledged,
    // and whether its line failed.
    FrameCounts frames;
    bool lineFailed = false;

    int unacknowledged() const { return frames.sent - frames.acknowledged; }
};

// The state a sign's send ended in, from what its connection did.
SignOutcome::State endState(const SendResult& result);
// "done", "unconfirmed", "failed", "cancelled" (or "not sent" for a sign that
// has not ended): the word scripts read.
const char* stateWord(SignOutcome::State state);

// How the connection reaches a sign of the list, whose link opens `device`
// (the link itself, or what a resolver made of a name such as "虚拟显示屏"):
// every command is for the sign's own address.
SignEndpoint endpointOf(const Sign& sign, const QString& device);

// A command each chosen sign gets through a connection of its own, on its
// line's thread.
struct SignCommand
{
    std::function<SendResult(SignConnection& sign)> send;
    qint64 estimateMs = 0; // how long it should take: its reply wait
};

// The communication test: "CON" and the sign's address; the card answers with its address.
SignCommand commTestCommand();
// Power on or off.
SignCommand powerCommand(bool on);
// One brightness level (1 darkest .. 200 brightest) for day and night; day
// and night start at the screen's times, as the brightness dialog sends them.
SignCommand brightnessCommand(const ScreenRecord& screen, uint8_t level);
// Sets each card's clock to `now` (taken when each sign's turn comes, so a
// sign late on a busy line gets the time of its own send) and its power
// timer to the screen's power times, as the timer dialog sends them.
SignCommand clockCommand(std::function<QDateTime()> now, const ScreenRecord& screen);

// The line a sign is on, as a key: signs with the same key share the line.
// `resolve` maps names such as "虚拟显示屏" to their device.
QString lineKey(const Sign& sign, const PortResolver& resolve = {});

class FleetSend : public QObject
{
    Q_OBJECT
public:
    // Every sign gets the rendered project.
    FleetSend(std::shared_ptr<const ScreenContent> project, QList<Sign> signs, PortResolver resolve = {},
              QObject* parent = nullptr);
    // Every sign gets `command`, lines in parallel as for a download.
    FleetSend(QList<Sign> signs, PortResolver resolve, SignCommand command, QObject* parent = nullptr);
    // Cancels and waits for the lines to stop.
    ~FleetSend() override;

    void start();
    // Stops every line before its next frame; signs not yet started end as cancelled.
    void cancel();
    bool isRunning() const { return m_running > 0; }

    const QList<Sign>& signs() const { return m_signs; }
    const QList<SignOutcome>& outcomes() const { return m_outcomes; }
    // How many lines the signs are on.
    int lineCount() const { return static_cast<int>(m_lines.size()); }

signals:
    void signStarted(int sign);
    void signProgress(int sign, qint64 done, qint64 total);
    void signFinished(int sign);
    void finished();

private:
    void runLine(const QList<int>& signs);
    void startOne(int index);
    void sendOne(int index);
    void commandOne(int index);
    void finishOne(int index, SignOutcome::State state, const QString& message, qint64 elapsedMs,
                   const SendResult& result);
    // Ends a sign as its connection's outcome says.
    void finishWith(int index, QString message, qint64 elapsedMs, const SendResult& result);
    template <typename F> void post(F&& f);

    std::shared_ptr<const ScreenContent> m_project;
    SignCommand m_command; // without `send`: the download
    QList<Sign> m_signs;
    QList<QString> m_addresses; // what each sign's transport opens
    QList<SignOutcome> m_outcomes;
    std::vector<QList<int>> m_lines;
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    int m_running = 0;
};

// Runs the communication test of every sign until each has answered or not.
QList<SignOutcome> testSigns(const QList<Sign>& signs, const PortResolver& resolve = {});

// Sends `command` to every sign and runs an event loop until each has ended.
QList<SignOutcome> commandSigns(const QList<Sign>& signs, const SignCommand& command,
                                const PortResolver& resolve = {});

// Starts the send and runs an event loop until every sign has ended.
QList<SignOutcome> sendToSigns(std::shared_ptr<const ScreenContent> project, const QList<Sign>& signs,
                               const PortResolver& resolve = {});

} // namespace dotsign
