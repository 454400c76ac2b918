#pragma once
// The one road to a sign. A sign (its link address, card class, card
// address, line speed, and which cards the commands are for) opens one
// connection, and every command travels through it: the download of the
// programs, the communication and unit-board tests, power, pause,
// brightness, the clock and power timer, the flowing border, the screen
// settings and their read-back, and the discovery probe.
//
// The connection owns the line (a LinkTransport for the link address) and
// the frame exchange over it, and owns or borrows the link state. Which is
// which matters on the wire: control frames and program frames are built in
// the link state's frame buffer, and a frame carries whatever an earlier one
// left there (the end of a program repeats bytes 8 and 9 the download set,
// the program index carries bytes 57..60 it never writes). The main window
// keeps one link state for its whole run and lends it to its connection; a
// sign of a fleet starts every send from a fresh one.
//
// Each command sets the address its acknowledgement must carry and returns
// a SendResult: what the operator is told, and how many frames went out and
// were acknowledged, and the line's failure if it broke.

#include "download/sink.h"
#include "exchange/frameexchange.h"
#include "exchange/linktransport.h"
#include "project/projectdocument.h"
#include "project/status.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

namespace dotsign {

// A sign as the connection reaches it.
struct SignEndpoint
{
    // "/dev/ttyUSB0", "tcp://HOST:PORT", "rfc2217://HOST:PORT", or a name the resolver knows.
    QString link;
    // The line speed, and how long a network link may take to connect.
    LineSettings line;
    // "A类卡", "B类卡" or "C类卡".
    QString cardModel = QStringLiteral("B类卡");
    // The card's own address: its settings reply, and the settings frames' acknowledgement.
    int cardAddress = 1;
    // Which cards the download, the control frames and the tests are for.
    SignAddress address;

    // What the frame exchange needs of it.
    CardLine cardLine() const;
};

// The open project's screen as a sign: its port and speed, its card class and
// card address; commands go to address 1, as the main window's target and
// test address lists stand at "1".
SignEndpoint projectEndpoint(const ProjectDocument& state);

// How a command or a download to one card ended, as the operator is told:
// done when the card acknowledged every frame (an A-class card, which never
// answers, counts its frames acknowledged once they went out); unconfirmed
// when some frames went unacknowledged, so the card may show them or not and
// only a look at the sign tells; failed when the line broke, the command
// itself failed (a download stopped part-way is failed, whatever arrived),
// or the card acknowledged nothing.
enum class SendOutcome { Done, Unconfirmed, Failed };

// What one command or one download through the connection did.
struct SendResult
{
    Status status;              // what the operator is told, as each command always told it
    FrameCounts frames;         // the frames this command put on the line, and how many were acknowledged
    ExchangeResult lineFailure; // the exchange whose line failed (portFailed), if one did

    bool lineFailed() const { return lineFailure.portFailed; }
    int unacknowledged() const { return frames.sent - frames.acknowledged; }
    SendOutcome outcome() const;
    explicit operator bool() const { return status.ok; }
};

// The outcome of `status`, `frames` and whether the line failed.
SendOutcome sendOutcome(const Status& status, const FrameCounts& frames, bool lineFailed);
// "done", "unconfirmed" or "failed": the word scripts read.
const char* outcomeWord(SendOutcome outcome);
// What the operator is told first about frames the card left unanswered:
// that none was answered, or how many were not and that the sign is to be
// looked at; empty when every frame was answered.
QString unansweredNote(const FrameCounts& frames);

// Hands a download's frames to the card sink the connection offers: the
// open project's programs rendered one by one, or a rendering sent to many.
using DownloadRun = std::function<Status(DownloadSink& sink)>;

class SignConnection : public QObject
{
    Q_OBJECT
public:
    // A sign of its own, with a fresh link state: a sign of a fleet, or the
    // command line's send. `resolve` turns names such as "虚拟显示屏" into the
    // device to open.
    explicit SignConnection(const SignEndpoint& sign, PortResolver resolve = {}, QObject* parent = nullptr);
    // The main window's: the link state it keeps for its whole run, and the
    // sign read afresh at every step, since the operator changes the port,
    // the card class and the addresses between commands.
    SignConnection(LinkState& link, std::function<SignEndpoint()> sign, QObject* parent = nullptr);
    ~SignConnection() override;

    SignEndpoint sign() const { return m_sign(); }
    LinkState& link() { return m_link; }
    Transport& transport();
    FrameExchange& exchange();

    // Called with every settings reply from the sign's card before
    // settingsReplyApplied; the main window writes it into the screen record.
    void setSettingsKeeper(std::function<void(const QByteArray& reply)> keep);

    // The address the control frames carry: the target, or every card for
    // an A-class card, which cannot be addressed.
    uint8_t controlAddress() const;
    // The link state addressed to the sign's target, for a USB-disk export:
    // its file carries what the frame buffer holds, as a download would.
    LinkState& addressedLink();

    // The download: `run` hands every frame to the card sink, one exchange
    // each. Missing end-of-program acknowledgements go to `note`; the
    // download goes on.
    SendResult download(const DownloadRun& run, const std::function<void(const Status&)>& note);

    // Control frames, built in the frame buffer. A missing acknowledgement
    // is the no-reply message.
    SendResult sendPower(int state);
    SendResult sendPause(int state);
    // kBorderOn or kBorderOff.
    SendResult sendFlowingBorder(uint8_t mode);
    SendResult sendLight(uint8_t dayHour, uint8_t dayMinute, uint8_t nightHour, uint8_t nightMinute,
                         uint8_t dayLevel, uint8_t nightLevel);
    // `now` is the time the card's clock is set to.
    SendResult sendTimer(const QDateTime& now, uint8_t onHour, uint8_t onMinute, uint8_t offHour,
                         uint8_t offMinute);

    // The hardware dialog's frames, which go out as they are.
    SendResult sendScreenSettings(const ScreenRecord& screen, const HardwareSettings& hw);
    // "SNDR" and a card address (kEveryCard: every card); the reply goes to
    // the settings keeper.
    SendResult readSettings(int cardAddress);
    // The tests of the test address. Their status is what the hardware
    // dialog shows afterwards (commTestMessage, unitTestMessage).
    SendResult sendCommTest();
    SendResult sendUnitTest();

    // "CON" 0x00: any card answers. Nothing is reported.
    SendResult sendDiscoveryProbe();

signals:
    // A settings reply from the sign's card, already given to the keeper.
    void settingsReplyApplied(const QByteArray& reply);

private:
    class LiveExchange;
    // Owns `own` when given, else borrows `borrowed`.
    SignConnection(std::unique_ptr<LinkState> own, LinkState* borrowed, std::function<SignEndpoint()> sign,
                   PortResolver resolve, QObject* parent);
    // Starts a command whose acknowledgement must carry `replyAddress`;
    // the frame counts so far.
    FrameCounts begin(int replyAddress);
    SendResult finish(const Status& status, const FrameCounts& before) const;
    // One frame as it is; a missing acknowledgement is the no-reply message.
    SendResult exchangeOnce(int replyAddress, const QByteArray& frame, int waitMs);
    SendResult sendControl(const QByteArray& frame, int waitMs);
    using TestFrame = QByteArray (*)(int address, const QString& cardModel);
    using TestMessage = Status (*)(const ExchangeResult& r, int testAddress, const QString& cardModel);
    SendResult sendTest(TestFrame frame, int waitMs, TestMessage message);

    std::unique_ptr<LinkState> m_ownLink;
    LinkState& m_link;
    std::function<SignEndpoint()> m_sign;
    std::function<void(const QByteArray&)> m_keep;
    std::unique_ptr<LinkTransport> m_transport;
    std::unique_ptr<LiveExchange> m_exchange;
};

// What the unit-board test and the communication test show afterwards
// (a success without a message: nothing), and the caption of that box.
Status unitTestMessage(const ExchangeResult& r, int testAddress, const QString& cardModel);
Status commTestMessage(const ExchangeResult& r, int testAddress, const QString& cardModel);

} // namespace dotsign
