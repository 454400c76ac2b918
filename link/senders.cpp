/*
 * Sends the controller and hardware-dialog commands over an Exchange. Each sender builds its frame
 * from the link's indices and the project's screen and hardware records, then runs one send with
 * its own wait. Control frames go through the link's frame buffer first. The two test senders
 * return the raw result so that unitTestMessage and commTestMessage can decide what the operator
 * sees.
 */
#include "link/senders.h"

#include <QCoreApplication>

namespace dotsign {

namespace {

uint8_t controlAddress(Exchange& ex)
{
    // Uses the target index and card model, so a class A card is addressed as broadcast.
    return ControlAddress(ex.link().targetIndex, ex.state().screen.cardModel);
}

// Control frames go through the shared buffer, whose leftovers later frames carry.
Status sendControl(Exchange& ex, const QByteArray& frame, int waitMs)
{
    // The frame is assembled before sending, so the buffer's leftover bytes travel with it.
    const QByteArray bytes = ex.link().frameBuffer.assemble(frame);
    return ex.send(bytes, waitMs).status(true);
}

QString infoCaption()
{
    return QCoreApplication::translate("Link", "信息提示");
}

} // namespace

Status SendPower(Exchange& ex, int state)
{
    // Only the low 8 bits of state reach the frame.
    return sendControl(ex, powerFrame(controlAddress(ex), static_cast<uint8_t>(state)), kPowerWait);
}

Status SendPause(Exchange& ex, int state)
{
    return sendControl(ex, pauseFrame(controlAddress(ex), static_cast<uint8_t>(state)), kPauseWait);
}

Status SendFlowingBorder(Exchange& ex, uint8_t mode)
{
    return sendControl(ex, borderFrame(controlAddress(ex), mode), kBorderWait);
}

Status SendLight(Exchange& ex, uint8_t dayHour, uint8_t dayMinute, uint8_t nightHour, uint8_t nightMinute,
                 uint8_t dayLevel, uint8_t nightLevel)
{
    return sendControl(
        ex, lightFrame(controlAddress(ex), dayHour, dayMinute, nightHour, nightMinute, dayLevel, nightLevel),
        kLightWait);
}

Status SendTimer(Exchange& ex, const QDateTime& now, uint8_t onHour, uint8_t onMinute, uint8_t offHour,
                 uint8_t offMinute)
{
    return sendControl(ex, timerFrame(controlAddress(ex), now, onHour, onMinute, offHour, offMinute),
                       kTimerWait);
}

ExchangeResult SendTest(Exchange& ex)
{
    return ex.send(unitTestFrame(ex.link().testIndex, ex.state().screen.cardModel), kUnitTestWait);
}

Status SendScreenSettings(Exchange& ex)
{
    // Unlike control frames, the settings frame is sent as built, without the frame buffer.
    return ex.send(screenSettingsFrame(ex.state().screen, ex.state().hw), kScreenSettingsWait).status(true);
}

ExchangeResult SendCommTest(Exchange& ex)
{
    return ex.send(commTestProbe(ex.link().testIndex, ex.state().screen.cardModel), kCommTestWait);
}

Status SendReadSettings(Exchange& ex, int cardAddressIndex)
{
    // The flag stops the parser from taking the reply's first three bytes as an acknowledgement.
    // It is cleared once the send returns, whatever its result.
    ex.link().expectSettingsReply = true;
    const ExchangeResult r = ex.send(readSettingsRequest(cardAddressIndex), kReadSettingsWait);
    ex.link().expectSettingsReply = false;
    return r.status(true);
}

ExchangeResult SendDiscoveryProbe(Exchange& ex)
{
    return ex.send(discoveryProbe(), kDiscoveryWait);
}

Status unitTestMessage(const ExchangeResult& r, const LinkState& link, const QString& cardModel)
{
    // Checked in order: port failure, then broadcast (silent success), no acknowledgement, class A
    // (silent success), and finally the confirmation with no caption.
    if (r.portFailed)
        return r.status(false);
    if (link.testIndex == kBroadcastIndex)
        return Status::success();
    if (!r.acknowledged)
        return Status::failure(noReplyMessage());
    if (isCardClassA(cardModel))
        return Status::success();
    return Status{true, QCoreApplication::translate("Link", "通讯连接正常。"), QString()};
}

Status commTestMessage(const ExchangeResult& r, const LinkState& link, const QString& cardModel)
{
    // Here a port failure ends silently, unlike the unit-board test, which reports it.
    if (r.portFailed || link.testIndex == kBroadcastIndex)
        return Status::success(); // the test ends without a word
    if (!r.acknowledged)
        return Status::failure(noReplyMessage());
    // A class A card does not report back, so the operator is asked to look for the test text on
    // the display.
    if (isCardClassA(cardModel))
        return Status{
            true,
            QCoreApplication::translate("Link", "A类卡请查看显示屏上是不是显示《通讯测试》,如果是通讯正常。"),
            infoCaption()};
    return Status{true, QCoreApplication::translate("Link", "通讯测试,通讯正常。"), infoCaption()};
}

} // namespace dotsign
