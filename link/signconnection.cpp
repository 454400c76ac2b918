/*
 * Carries every command to one sign over a LinkTransport and a frame exchange that the connection
 * owns, with a link state it owns or borrows. Each command begins by storing its reply address and
 * the sign's addresses in the link state and taking the exchange's frame counts. It then sends one
 * or more frames, and finish turns the change in those counts and the exchange's last line failure
 * into a SendResult. The sign is read through m_sign at each step, so the transport, the card line
 * and the addresses follow any change made between commands.
 */
#include "link/signconnection.h"

#include "download/cardsink.h"
#include "protocol/frames.h"

#include <QCoreApplication>

namespace dotsign {

// The frame exchange of the connection: the card it talks to is the sign as
// it stands at each step of an exchange.
class SignConnection::LiveExchange : public FrameExchange
{
public:
    // Only the base class's starting card line comes from the sign here; card() below calls the
    // sign function again each time it is asked.
    LiveExchange(Transport& transport, LinkState& link, const std::function<SignEndpoint()>& sign)
        : FrameExchange(transport, link, sign().cardLine()), m_sign(sign)
    {}
    CardLine card() const override { return m_sign().cardLine(); }

private:
    // Refers to the connection's own m_sign member, so the exchange must not outlive the
    // connection; the destructor destroys it first.
    const std::function<SignEndpoint()>& m_sign;
};

namespace {

QString infoCaption()
{
    return QCoreApplication::translate("Link", "信息提示");
}

} // namespace

CardLine SignEndpoint::cardLine() const
{
    return CardLine{isCardClassA(cardModel), cardAddress, speedFromBaudRate(line.baudRate)};
}

SignEndpoint projectEndpoint(const ProjectDocument& state)
{
    SignEndpoint sign;
    sign.link = state.serial.portName;
    sign.line.baudRate = state.serial.baudRate;
    sign.cardModel = state.screen.cardModel;
    sign.cardAddress = state.screen.cardAddress;
    return sign;
}

SignConnection::SignConnection(const SignEndpoint& sign, PortResolver resolve, QObject* parent)
    : SignConnection(
          std::make_unique<LinkState>(), nullptr, [sign] { return sign; }, std::move(resolve), parent)
{}

SignConnection::SignConnection(LinkState& link, std::function<SignEndpoint()> sign, QObject* parent)
    : SignConnection(nullptr, &link, std::move(sign), {}, parent)
{}

// Members are set up in declaration order: the owned link exists before m_link binds to it, and
// m_sign is set before the transport lambda and the exchange that read it. When own is null,
// borrowed must not be.
SignConnection::SignConnection(std::unique_ptr<LinkState> own, LinkState* borrowed,
                               std::function<SignEndpoint()> sign, PortResolver resolve, QObject* parent)
    : QObject(parent), m_ownLink(std::move(own)), m_link(m_ownLink ? *m_ownLink : *borrowed),
      m_sign(std::move(sign)), m_transport(std::make_unique<LinkTransport>(
                                   [this] {
                                       // Calls the sign function on every lookup, so a port or
                                       // speed changed between commands is used on the next one.
                                       const SignEndpoint s = m_sign();
                                       return LineTarget{s.link, s.line};
                                   },
                                   std::move(resolve))),
      m_exchange(std::make_unique<LiveExchange>(*m_transport, m_link, m_sign))
{
    // The keeper runs before the signal, so listeners of settingsReplyApplied see the reply after
    // the keeper has had it.
    connect(m_exchange.get(), &FrameExchange::settingsReplyReceived, this, [this](const QByteArray& reply) {
        if (m_keep)
            m_keep(reply);
        emit settingsReplyApplied(reply);
    });
}

SignConnection::~SignConnection()
{
    // The exchange listens to the transport; it goes first.
    m_exchange.reset();
    m_transport.reset();
}

Transport& SignConnection::transport()
{
    return *m_transport;
}

FrameExchange& SignConnection::exchange()
{
    return *m_exchange;
}

void SignConnection::setSettingsKeeper(std::function<void(const QByteArray&)> keep)
{
    m_keep = std::move(keep);
}

// Qualified with the namespace because this member's name hides the free function that maps the
// target and card class to the control address.
uint8_t SignConnection::controlAddress() const
{
    const SignEndpoint s = m_sign();
    return dotsign::controlAddress(s.address.target, s.cardModel);
}

LinkState& SignConnection::addressedLink()
{
    m_link.address = m_sign().address;
    return m_link;
}

// Clearing the last failure makes finish report only this command's line failure; the returned
// counts are the baseline that finish subtracts.
FrameCounts SignConnection::begin(int replyAddress)
{
    m_link.replyAddress = replyAddress;
    m_link.address = m_sign().address;
    m_exchange->forgetLastFailure();
    return m_exchange->counts();
}

// Checked in order, line failure or bad status first. With a good status, 5 sent and 0
// acknowledged is Failed, 5 sent and 3 acknowledged is Unconfirmed, and 0 sent is Done.
SendOutcome sendOutcome(const Status& status, const FrameCounts& frames, bool lineFailed)
{
    if (lineFailed || !status)
        return SendOutcome::Failed;
    if (frames.sent > 0 && frames.acknowledged == 0)
        return SendOutcome::Failed;
    if (frames.acknowledged < frames.sent)
        return SendOutcome::Unconfirmed;
    return SendOutcome::Done;
}

SendOutcome SendResult::outcome() const
{
    return sendOutcome(status, frames, lineFailed());
}

const char* outcomeWord(SendOutcome outcome)
{
    switch (outcome) {
    case SendOutcome::Done:
        return "done";
    case SendOutcome::Unconfirmed:
        return "unconfirmed";
    case SendOutcome::Failed:
        return "failed";
    }
    // Reached only by a value outside the three enumerators.
    return "failed";
}

// With 10 sent and 7 acknowledged the note gives 3 of 10; with none acknowledged it uses the
// all-unanswered wording instead.
QString unansweredNote(const FrameCounts& frames)
{
    const int missing = frames.sent - frames.acknowledged;
    if (missing <= 0)
        return QString();
    if (frames.acknowledged == 0)
        return QCoreApplication::translate("SendOutcome", "控制卡没有应答：发出的%1帧都没有得到确认")
            .arg(frames.sent);
    return QCoreApplication::translate("SendOutcome", "%1帧控制卡没有应答（共%2帧），请查看显示屏是否已更新")
        .arg(missing)
        .arg(frames.sent);
}

// Counts are differences from begin's snapshot: 40 sent before and 43 after reports 3.
SendResult SignConnection::finish(const Status& status, const FrameCounts& before) const
{
    SendResult result;
    result.status = status;
    result.frames.sent = m_exchange->counts().sent - before.sent;
    result.frames.acknowledged = m_exchange->counts().acknowledged - before.acknowledged;
    result.lineFailure = m_exchange->lastFailure();
    return result;
}

SendResult SignConnection::exchangeOnce(int replyAddress, const QByteArray& frame, int waitMs)
{
    const FrameCounts before = begin(replyAddress);
    return finish(m_exchange->send(frame, waitMs).status(true), before);
}

// Control frames go through the shared buffer, whose leftovers later frames carry.
SendResult SignConnection::sendControl(const QByteArray& frame, int waitMs)
{
    // Assembled in the link state's shared frame buffer, so bytes left there by earlier frames go
    // out with it.
    return exchangeOnce(ReplyToTarget, m_link.frameBuffer.assemble(frame), waitMs);
}

SendResult SignConnection::download(const DownloadRun& run, const std::function<void(const Status&)>& note)
{
    const FrameCounts before = begin(ReplyToTarget);
    CardSink sink(*m_exchange, note);
    return finish(run(sink), before);
}

SendResult SignConnection::sendPower(int state)
{
    return sendControl(powerFrame(controlAddress(), static_cast<uint8_t>(state)), kPowerWait);
}

SendResult SignConnection::sendPause(int state)
{
    return sendControl(pauseFrame(controlAddress(), static_cast<uint8_t>(state)), kPauseWait);
}

SendResult SignConnection::sendFlowingBorder(uint8_t mode)
{
    return sendControl(borderFrame(controlAddress(), mode), kBorderWait);
}

SendResult SignConnection::sendLight(uint8_t dayHour, uint8_t dayMinute, uint8_t nightHour,
                                     uint8_t nightMinute, uint8_t dayLevel, uint8_t nightLevel)
{
    return sendControl(
        lightFrame(controlAddress(), dayHour, dayMinute, nightHour, nightMinute, dayLevel, nightLevel),
        kLightWait);
}

SendResult SignConnection::sendTimer(const QDateTime& now, uint8_t onHour, uint8_t onMinute, uint8_t offHour,
                                     uint8_t offMinute)
{
    return sendControl(timerFrame(controlAddress(), now, onHour, onMinute, offHour, offMinute), kTimerWait);
}

SendResult SignConnection::sendScreenSettings(const ScreenRecord& screen, const HardwareSettings& hw)
{
    // Screen settings frames bypass the frame buffer and expect their acknowledgement at the card
    // address.
    return exchangeOnce(ReplyToCardAddress, screenSettingsFrame(screen, hw), kScreenSettingsWait);
}

SendResult SignConnection::readSettings(int cardAddress)
{
    // The flag is set only around this one exchange and is cleared whatever the result.
    m_link.expectSettingsReply = true;
    SendResult result = exchangeOnce(ReplyToCardAddress, readSettingsRequest(cardAddress), kReadSettingsWait);
    m_link.expectSettingsReply = false;
    return result;
}

// The tests address the test address; what they show depends on it and on the card class.
SendResult SignConnection::sendTest(TestFrame frame, int waitMs, TestMessage message)
{
    // Read once, so the frame and the message that judges its answer use the same test address and
    // card class.
    const SignEndpoint s = m_sign();
    const FrameCounts before = begin(ReplyToTestAddress);
    const ExchangeResult r = m_exchange->send(frame(s.address.test, s.cardModel), waitMs);
    return finish(message(r, s.address.test, s.cardModel), before);
}

SendResult SignConnection::sendCommTest()
{
    return sendTest(commTestProbe, kCommTestWait, commTestMessage);
}

SendResult SignConnection::sendUnitTest()
{
    return sendTest(unitTestFrame, kUnitTestWait, unitTestMessage);
}

SendResult SignConnection::sendDiscoveryProbe()
{
    return exchangeOnce(ReplyToTarget, discoveryProbe(), kDiscoveryWait);
}

// A port failure comes first. A test sent to every card succeeds without any acknowledgement, and
// an unanswered card gets the no-reply message. An A-class card succeeds silently, and other cards
// get a message with an empty caption.
Status unitTestMessage(const ExchangeResult& r, int testAddress, const QString& cardModel)
{
    if (r.portFailed)
        return r.status(false);
    if (testAddress == kEveryCard)
        return Status::success();
    if (!r.acknowledged)
        return Status::failure(noReplyMessage());
    if (isCardClassA(cardModel))
        return Status::success();
    return Status{true, QCoreApplication::translate("Link", "通讯连接正常。"), QString()};
}

// Unlike the unit-board test, a port failure ends silently as success, as does a test to every
// card; only an addressed card that stays silent fails.
Status commTestMessage(const ExchangeResult& r, int testAddress, const QString& cardModel)
{
    if (r.portFailed || testAddress == kEveryCard)
        return Status::success(); // the test ends without a word
    if (!r.acknowledged)
        return Status::failure(noReplyMessage());
    if (isCardClassA(cardModel))
        return Status{
            true,
            QCoreApplication::translate("Link", "A类卡请查看显示屏上是不是显示《通讯测试》,如果是通讯正常。"),
            infoCaption()};
    return Status{true, QCoreApplication::translate("Link", "通讯测试,通讯正常。"), infoCaption()};
}

} // namespace dotsign
