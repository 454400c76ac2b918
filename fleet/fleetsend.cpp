/*
 * Sends one project, or one control command, to many signs at once. The constructor groups the
 * signs into lines by lineKey and resolves each sign's device name. start then runs one thread per
 * line, and each thread serves its signs in turn through a SignConnection of its own. The line
 * threads never touch the outcomes directly: post queues every change onto this object's thread,
 * which writes the outcome and emits the signal. A shared cancel flag is read by each line between
 * signs and, through CancellableSink, before each frame. runToEnd gives callers a blocking form
 * that spins an event loop until finished.
 */
#include "fleet/fleetsend.h"

#include "download/sendtime.h"
#include "project/linksettings.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>

namespace dotsign {

namespace {

// The card sink of one sign, stopped before any frame once the send is cancelled.
class CancellableSink : public DownloadSink
{
public:
    // Wraps the connection's sink so a cancel set on the owner thread is seen on the line thread
    // before the next frame goes out; it holds references only, so it must not outlive the
    // download callback that builds it.
    CancellableSink(DownloadSink& inner, const std::atomic<bool>& cancel) : m_inner(inner), m_cancel(cancel)
    {}

    FrameBuffer& frameBuffer() override { return m_inner.frameBuffer(); }
    SignTarget target() const override { return m_inner.target(); }
    Status begin() override
    {
        return checked([&] { return m_inner.begin(); });
    }
    Status programIndex(int program, const QByteArray& frame) override
    {
        return checked([&] { return m_inner.programIndex(program, frame); });
    }
    Status dataBlock(int program, int block, const QByteArray& frame) override
    {
        return checked([&] { return m_inner.dataBlock(program, block, frame); });
    }
    Status programEnd(int program, int lastBlock) override
    {
        return checked([&] { return m_inner.programEnd(program, lastBlock); });
    }
    // finish and refuse are passed straight through, unchecked: once every frame has gone out, a
    // cancel no longer interrupts the send.
    Status finish() override { return m_inner.finish(); }
    Status refuse(const ProgramFault& fault) override { return m_inner.refuse(fault); }
    bool cancelled() const { return m_stopped; }

private:
    // On cancel the inner call is skipped and a failure returned; m_stopped records that, so
    // sendOne can tell a cancel from a card or line failure with the same failed status.
    template <typename F> Status checked(F&& f)
    {
        if (m_cancel) {
            m_stopped = true;
            return Status::failure(QCoreApplication::translate("FleetSend", "已取消"));
        }
        return f();
    }
    DownloadSink& m_inner;
    const std::atomic<bool>& m_cancel;
    bool m_stopped = false;
};

// The sign's estimate is the sum of the per-program estimates at its speed; with no programs it is
// 0.
qint64 estimateFor(const ScreenContent& project, int baudRate)
{
    qint64 ms = 0;
    for (const ProgramContent& p : project.programs)
        ms += estimateProgram(p.stream.shape, baudRate).totalMs();
    return ms;
}

} // namespace

// Equal keys mean a shared line. A network key lowercases the host, so "Host:4001" and "host:4001"
// land on one line. A serial key is the canonical device path when it exists, so a symlink and the
// device it points to share a key. Text that does not parse as a link is its own key.
QString lineKey(const Sign& sign, const PortResolver& resolve)
{
    const std::optional<LinkAddress> address = parseLinkAddress(sign.link);
    if (!address)
        return sign.link;
    if (address->isNetwork())
        return QStringLiteral("net:%1:%2").arg(address->host.toLower()).arg(address->port);
    // An empty answer from the resolver falls back to the name itself.
    QString device = resolve ? resolve(address->portName) : address->portName;
    if (device.isEmpty())
        device = address->portName;
    const QFileInfo info(SerialTransport::devicePath(device));
    return QStringLiteral("serial:") + (info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
}

FleetSend::FleetSend(std::shared_ptr<const ScreenContent> project, QList<Sign> signs, PortResolver resolve,
                     QObject* parent)
    : QObject(parent), m_project(std::move(project)), m_signs(std::move(signs))
{
    QStringList keys;
    for (int i = 0; i < m_signs.size(); ++i) {
        const Sign& sign = m_signs.at(i);
        SignOutcome outcome;
        outcome.name = sign.name;
        outcome.estimateMs = estimateFor(*m_project, sign.baudRate);
        m_outcomes.append(outcome);
        // Names that stand for a device are resolved here, on the thread
        // that owns what they stand for.
        QString address = sign.link;
        if (const auto parsed = parseLinkAddress(sign.link); parsed && !parsed->isNetwork() && resolve) {
            address = resolve(parsed->portName);
            if (address.isEmpty())
                address = QStringLiteral("%1").arg(parsed->portName);
        }
        m_addresses.append(address);
        // keys and m_lines grow in step, so a key's index in keys is its line's index. For
        // example, signs 0 and 1 on one port and sign 2 on a network address give m_lines = {{0,
        // 1}, {2}}.
        const QString key = lineKey(sign, resolve);
        const int line = static_cast<int>(keys.indexOf(key));
        if (line < 0) {
            keys.append(key);
            m_lines.push_back({i});
        } else {
            m_lines[static_cast<size_t>(line)].append(i);
        }
    }
}

// Delegates with an empty project, so m_project is never null, then replaces every estimate with
// the command's reply wait.
FleetSend::FleetSend(QList<Sign> signs, PortResolver resolve, SignCommand command, QObject* parent)
    : FleetSend(std::make_shared<ScreenContent>(), std::move(signs), std::move(resolve), parent)
{
    m_command = std::move(command);
    for (SignOutcome& o : m_outcomes)
        o.estimateMs = m_command.estimateMs;
}

// Setting the flag first lets each line stop at its next frame or sign; waiting keeps the threads
// from using this object after it is gone.
FleetSend::~FleetSend()
{
    cancel();
    for (auto& thread : m_threads)
        thread->wait();
}

// The queued invocation runs f later on this object's thread, even when it is called from a line
// thread. That keeps writes to m_outcomes and every emitted signal on the owner's thread.
template <typename F> void FleetSend::post(F&& f)
{
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

void FleetSend::start()
{
    // A second start, made while running or after threads exist, does nothing.
    if (m_running > 0 || !m_threads.empty())
        return;
    if (m_lines.empty()) {
        // finished is queued, not emitted now, so a caller that connects and then enters its event
        // loop (runToEnd) still receives it.
        post([this] { emit finished(); });
        return;
    }
    for (const QList<int>& line : m_lines) {
        std::unique_ptr<QThread> thread(QThread::create([this, line] { runLine(line); }));
        // Each finished thread lowers m_running; the last one to end emits finished.
        connect(thread.get(), &QThread::finished, this, [this] {
            if (--m_running == 0)
                emit finished();
        });
        ++m_running;
        m_threads.push_back(std::move(thread));
    }
    for (auto& thread : m_threads)
        thread->start();
}

void FleetSend::cancel()
{
    *m_cancel = true;
}

void FleetSend::runLine(const QList<int>& signs)
{
    // After a cancel, every remaining sign of the line is still reported, as Cancelled, so each
    // sign gets a signFinished.
    for (int index : signs) {
        if (*m_cancel)
            post([this, index] {
                m_outcomes[index].state = SignOutcome::Cancelled;
                m_outcomes[index].message = QCoreApplication::translate("FleetSend", "已取消");
                emit signFinished(index);
            });
        else if (m_command.send)
            commandOne(index);
        else
            sendOne(index);
    }
}

namespace {

// A failed line's message with the transport's reason beside it, once: an
// explained reason (a network server's) on its own line, the system's
// bare reason in brackets.
QString withLineReason(QString message, const ExchangeResult& line)
{
    // Returns the message unchanged when there is no reason or the message already contains it.
    // Example: "no reply" with the bare reason "Input/output error" becomes "no reply
    // (Input/output error)".
    if (line.reason.isEmpty() || message.contains(line.reason))
        return message;
    if (line.explained)
        return message + QLatin1Char('\n') + line.reason;
    return message + QStringLiteral(" (%1)").arg(line.reason);
}

} // namespace

SignEndpoint endpointOf(const Sign& sign, const QString& device)
{
    SignEndpoint endpoint;
    endpoint.link = device;
    endpoint.line = LineSettings{sign.baudRate};
    endpoint.cardModel = sign.cardModel();
    endpoint.cardAddress = sign.address;
    // The sign's one address is used for both fields of SignAddress.
    endpoint.address = SignAddress{sign.address, sign.address};
    return endpoint;
}

// Runs on the line's thread: everything made here lives and dies here.
void FleetSend::sendOne(int index)
{
    // The sign is copied, so its data stays stable on this thread.
    const Sign sign = m_signs.at(index);
    startOne(index);
    QElapsedTimer clock;
    clock.start();
    QStringList notes;
    SignConnection connection(endpointOf(sign, m_addresses.at(index)));
    DownloadObserver observer;
    const qint64 total = m_project->streamBytes();
    qint64 before = 0; // bytes of the programs already sent
    qint64 current = 0;
    // Progress comes per program, so before adds up the sizes of the programs already started.
    // Example: programs of 1000 and 500 bytes; after the second one starts, before is 1000, and a
    // done of 200 reports 1200 out of total.
    observer.programStarted = [&](int, qint64 bytes) {
        before += current;
        current = bytes;
    };
    // Repeats of the same count are dropped, so the owner thread is not flooded with identical
    // progress events.
    observer.progress = [&, last = qint64(-1)](qint64 done, qint64) mutable {
        const qint64 now = before + done;
        if (now == last)
            return;
        last = now;
        post([this, index, now, total] { emit signProgress(index, now, total); });
    };
    observer.note = [&](const Status& s) { notes.append(s.message); };
    bool cancelled = false;
    const SendResult result = connection.download(
        [&](DownloadSink& card) {
            CancellableSink sink(card, *m_cancel);
            const Status sent = sendContent(*m_project, sink, observer);
            cancelled = sink.cancelled();
            return sent;
        },
        observer.note);
    // The transport is closed on this thread, where it was opened.
    connection.transport().close();
    const Status& status = result.status;
    // On success the message holds the notes that did not stop the send; on failure it holds the
    // failure and its line reason.
    const QString message =
        status ? notes.join(QLatin1Char('\n')) : withLineReason(status.message, result.lineFailure);
    // A cancelled send ends as Cancelled whatever its status, skipping the outcome mapping and the
    // unanswered note.
    if (cancelled)
        finishOne(index, SignOutcome::Cancelled, message, clock.elapsed(), result);
    else
        finishWith(index, message, clock.elapsed(), result);
}

// Any outcome other than Done or Unconfirmed ends as Failed.
SignOutcome::State endState(const SendResult& result)
{
    switch (result.outcome()) {
    case SendOutcome::Done:
        return SignOutcome::Done;
    case SendOutcome::Unconfirmed:
        return SignOutcome::Unconfirmed;
    case SendOutcome::Failed:
        break;
    }
    return SignOutcome::Failed;
}

const char* stateWord(SignOutcome::State state)
{
    switch (state) {
    case SignOutcome::Done:
        return outcomeWord(SendOutcome::Done);
    case SignOutcome::Unconfirmed:
        return outcomeWord(SendOutcome::Unconfirmed);
    case SignOutcome::Failed:
        return outcomeWord(SendOutcome::Failed);
    case SignOutcome::Cancelled:
        return "cancelled";
    case SignOutcome::Waiting:
    case SignOutcome::Sending:
        break;
    }
    return "not sent";
}

void FleetSend::finishWith(int index, QString message, qint64 elapsedMs, const SendResult& result)
{
    // What went wrong leads: the card's silence before the notes it caused.
    const QString unanswered = result.status ? unansweredNote(result.frames) : QString();
    if (!unanswered.isEmpty())
        message = message.isEmpty() ? unanswered : unanswered + QLatin1Char('\n') + message;
    finishOne(index, endState(result), message, elapsedMs, result);
}

void FleetSend::startOne(int index)
{
    post([this, index] {
        m_outcomes[index].state = SignOutcome::Sending;
        emit signStarted(index);
    });
}

void FleetSend::finishOne(int index, SignOutcome::State state, const QString& message, qint64 elapsedMs,
                          const SendResult& result)
{
    // The values are captured by copy, because the queued lambda runs after result has gone out of
    // scope on the line thread.
    post([this, index, state, message, elapsedMs, frames = result.frames, lineFailed = result.lineFailed()] {
        SignOutcome& outcome = m_outcomes[index];
        outcome.state = state;
        outcome.message = message;
        outcome.elapsedMs = elapsedMs;
        outcome.frames = frames;
        outcome.lineFailed = lineFailed;
        emit signFinished(index);
    });
}

// Runs on the line's thread, as sendOne.
void FleetSend::commandOne(int index)
{
    const Sign sign = m_signs.at(index);
    startOne(index);
    QElapsedTimer clock;
    clock.start();
    SignConnection connection(endpointOf(sign, m_addresses.at(index)));
    const SendResult r = m_command.send(connection);
    connection.transport().close();
    // A broken line is reported as Failed with the transport's reason; any other result goes
    // through finishWith, which maps the connection's outcome.
    if (r.lineFailed())
        finishOne(index, SignOutcome::Failed,
                  withLineReason(r.lineFailure.status(false).message, r.lineFailure), clock.elapsed(), r);
    else
        finishWith(index, r.status.message, clock.elapsed(), r);
}

SignCommand commTestCommand()
{
    return SignCommand{[](SignConnection& sign) { return sign.sendCommTest(); }, kCommTestWait};
}

SignCommand powerCommand(bool on)
{
    return SignCommand{[on](SignConnection& sign) { return sign.sendPower(on ? 1 : 0); }, kPowerWait};
}

SignCommand brightnessCommand(const ScreenRecord& screen, uint8_t level)
{
    const auto dayHour = static_cast<uint8_t>(screen.dayBrightnessHour);
    const auto dayMinute = static_cast<uint8_t>(screen.dayBrightnessMinute);
    const auto nightHour = static_cast<uint8_t>(screen.nightBrightnessHour);
    const auto nightMinute = static_cast<uint8_t>(screen.nightBrightnessMinute);
    // The same level is sent for day and for night; only the switch times come from the screen.
    return SignCommand{[=](SignConnection& sign) {
                           return sign.sendLight(dayHour, dayMinute, nightHour, nightMinute, level, level);
                       },
                       kLightWait};
}

SignCommand clockCommand(std::function<QDateTime()> now, const ScreenRecord& screen)
{
    const auto onHour = static_cast<uint8_t>(screen.powerOnHour);
    const auto onMinute = static_cast<uint8_t>(screen.powerOnMinute);
    const auto offHour = static_cast<uint8_t>(screen.powerOffHour);
    const auto offMinute = static_cast<uint8_t>(screen.powerOffMinute);
    // now() is called inside the command, so each sign reads the clock at its own turn, not when
    // the command was built.
    return SignCommand{
        [=](SignConnection& sign) { return sign.sendTimer(now(), onHour, onMinute, offHour, offMinute); },
        kTimerWait};
}

namespace {

// The quit is connected before start, so the finished signal that start queues for an empty list
// still ends the loop.
QList<SignOutcome> runToEnd(FleetSend& send)
{
    QEventLoop loop;
    QObject::connect(&send, &FleetSend::finished, &loop, &QEventLoop::quit);
    send.start();
    loop.exec();
    return send.outcomes();
}

} // namespace

QList<SignOutcome> testSigns(const QList<Sign>& signs, const PortResolver& resolve)
{
    return commandSigns(signs, commTestCommand(), resolve);
}

QList<SignOutcome> commandSigns(const QList<Sign>& signs, const SignCommand& command,
                                const PortResolver& resolve)
{
    FleetSend send(signs, resolve, command);
    return runToEnd(send);
}

QList<SignOutcome> sendToSigns(std::shared_ptr<const ScreenContent> project, const QList<Sign>& signs,
                               const PortResolver& resolve)
{
    FleetSend send(std::move(project), signs, resolve);
    return runToEnd(send);
}

} // namespace dotsign
