/*
 * Carries one frame to the card and back. send opens the transport, clears the link's receive
 * state, writes and drains the frame, waits in a local event loop for a reply, closes, and folds
 * the outcome into an ExchangeResult. While the wait runs, reply bytes reach the link state
 * through onReadyRead. Transport failures land in m_failure through onFailed, and send turns them
 * into a port failure. ExchangeResult::status then maps a result to the operator's message.
 */
#include "exchange/frameexchange.h"

#include "exchange/linklog.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace dotsign {

// QT_TRANSLATE_NOOP only marks the texts for extraction. They are translated when the functions
// below are called, so the current interface language applies.
const char* const kNoReplyMessage =
    QT_TRANSLATE_NOOP("Link", "可能没有连接到控制卡或通讯线接触不好，请检查一下后重新操作。");
const char* const kSendFailedMessage = QT_TRANSLATE_NOOP("Link", "串口数据发送失败。");

QString noReplyMessage()
{
    return QCoreApplication::translate("Link", kNoReplyMessage);
}

QString sendFailedMessage()
{
    return QCoreApplication::translate("Link", kSendFailedMessage);
}

Status sendFailedStatus(const QString& explanation)
{
    // With no explanation, the message stands alone, with no trailing newline.
    if (explanation.isEmpty())
        return Status::failure(sendFailedMessage());
    return Status::failure(sendFailedMessage() + QLatin1Char('\n') + explanation);
}

Status ExchangeResult::status(bool reportsNoReply) const
{
    // A port failure outranks a missing reply, and its reason is shown only when the transport
    // marked it as explained.
    if (portFailed)
        return sendFailedStatus(explained ? reason : QString());
    if (reportsNoReply && !acknowledged)
        return Status::failure(noReplyMessage());
    return Status::success();
}

FrameExchange::FrameExchange(Transport& transport, LinkState& link, const CardLine& card, QObject* parent)
    : QObject(parent), m_transport(transport), m_link(link), m_card(card)
{
    connect(&m_transport, &Transport::readyRead, this, &FrameExchange::onReadyRead);
    connect(&m_transport, &Transport::failed, this, &FrameExchange::onFailed);
}

// Example: at 9600 baud a 100-byte frame gives 2*100*10*1000/9600 = 208 ms in integer division,
// plus the default 3000 ms margin, for 3208 ms. A zero or negative baud rate is treated as 9600.
int FrameExchange::drainTimeout(int frameBytes) const
{
    const int baud = card().baudRate > 0 ? card().baudRate : 9600;
    return 2 * frameBytes * 10 * 1000 / baud + m_drainMarginMs;
}

ExchangeResult FrameExchange::send(const QByteArray& frame, int timeoutMs)
{
    ExchangeResult result;
    // Clears any failure left by an earlier exchange, so only failures during this one count.
    m_failure.clear();
    const Status opened = m_transport.open();
    // A failed open returns at once, touching neither the link state nor the counts.
    if (!opened) {
        qCDebug(lcLink).noquote() << "open failed:" << opened.message;
        result.portFailed = true;
        result.reason = opened.message;
        result.explained = m_transport.explainsFailures();
        m_lastFailure = result;
        return result;
    }
    // The reply state is reset before writing, so a reply left from an earlier frame cannot
    // acknowledge this one.
    m_link.resetReceive();
    m_link.replyState = 0;
    qCDebug(lcLink).noquote() << "tx" << hexBytes(frame);
    ++m_counts.sent;

    Status sent = m_transport.write(frame);
    // Each step runs only if the previous one succeeded: drain after write, then the reply wait
    // after drain.
    if (sent)
        sent = m_transport.drain(drainTimeout(static_cast<int>(frame.size())));
    if (sent) {
        waitForReply(timeoutMs);
        // A failure signalled during the wait makes this a port failure even when a reply also
        // arrived.
        if (!m_failure.isEmpty())
            sent = Status::failure(m_failure);
    }
    // Reached on every path once open has succeeded, so the line is always closed again.
    m_transport.close();

    // Read after the wait and close. For an A-class card this holds the acknowledgement that
    // waitForReply sets.
    result.acknowledged = m_link.replyState == kReplyAcknowledged;
    m_counts.acknowledged += result.acknowledged ? 1 : 0;
    if (!sent) {
        qCDebug(lcLink).noquote() << "exchange failed:" << sent.message;
        result.portFailed = true;
        result.reason = sent.message;
        result.explained = m_transport.explainsFailures();
        m_lastFailure = result;
    }
    return result;
}

void FrameExchange::waitForReply(int timeoutMs)
{
    // The loop is skipped when no wait was asked for, when a reply is already set, or when a
    // failure is already recorded. The A-class rule below still applies in every case.
    if (timeoutMs > 0 && m_link.replyState == 0 && m_failure.isEmpty()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Only replies that set replyState end the wait; other reply events keep it running until
        // the timer fires.
        connect(this, &FrameExchange::replyReceived, &loop, [this, &loop] {
            if (m_link.replyState != 0)
                loop.quit();
        });
        connect(&m_transport, &Transport::failed, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    // Applies however the wait ended, including a timeout or a skipped loop.
    if (card().classA)
        m_link.replyState = kReplyAcknowledged;
}

void FrameExchange::onReadyRead()
{
    const QByteArray bytes = m_transport.readAll();
    if (bytes.isEmpty())
        return;
    qCDebug(lcLink).noquote() << "rx" << hexBytes(bytes);
    // Parsed against the card's address as card() returns it now.
    const RxResult r = receiveReplyBytes(m_link, card().cardAddress, bytes);
    if (r.event == RxEvent::Overflow)
        qCDebug(lcLink) << "rx: more than 33 bytes, discarded";
    // Settings listeners get the reply before the general signal that may end the wait.
    if (r.event == RxEvent::SettingsAccepted)
        emit settingsReplyReceived(r.reply);
    emit replyReceived(r.event, r.reply);
}

void FrameExchange::onFailed(const QString& reason)
{
    // Only stored here. The wait loop quits on the same signal through its own connection, and
    // send reads the value afterwards.
    m_failure = reason;
}

} // namespace dotsign
