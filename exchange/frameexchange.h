#pragma once
// One exchange with the controller card: open the line, reset the receive
// state, write the frame, wait until its last byte has left, wait for the
// reply, close the line. The waits run a local event loop, so the window
// stays responsive and replies are parsed as they arrive; the device
// commands are disabled meanwhile (DeviceCommands) so no second command can
// start inside the wait.
//
// The exchange knows the line (a Transport), the link state it sends and
// receives with, and the little it needs of the card at the other end
// (CardLine). It knows nothing of projects: a settings reply is handed up by
// settingsReplyReceived to whoever keeps the screen's settings.

#include "exchange/transport.h"
#include "project/status.h"
#include "protocol/linkstate.h"
#include "protocol/replyparser.h"

#include <QObject>

namespace dotsign {

// The operator's messages of the link, untranslated; the functions return
// them in the language of the user interface.
extern const char* const kNoReplyMessage;    // no acknowledgement within the wait
extern const char* const kSendFailedMessage; // the port could not be opened or written
QString noReplyMessage();
QString sendFailedMessage();
// "串口数据发送失败。", and on a line of its own the transport's explanation
// when it has one (a network link says which server and what went wrong).
Status sendFailedStatus(const QString& explanation);

struct ExchangeResult
{
    bool portFailed = false;   // open, write or the line itself failed
    bool acknowledged = false; // replyState was set when the wait ended
    QString reason;            // the system's reason when portFailed
    bool explained = false;    // `reason` is a sentence for the operator

    // What the operator is told: the send-failed message for a port failure
    // (with the reason beside it when it is explained), the no-reply message
    // when `reportsNoReply` and nothing came back.
    Status status(bool reportsNoReply) const;
};

// How many frames the exchange put on the line and how many of them the
// card acknowledged (an A-class card, which never answers, counts as having
// acknowledged every frame once its wait ran out).
struct FrameCounts
{
    int sent = 0;
    int acknowledged = 0;
};

// What the exchange needs to know of the card and the line to it.
struct CardLine
{
    bool classA = false; // never answers: every wait runs out and counts as acknowledged
    int cardAddress = 0; // a settings reply must come from it (and ReplyToCardAddress acknowledgements)
    int baudRate = 9600; // how long a frame takes to leave the line
};

class FrameExchange : public QObject
{
    Q_OBJECT
public:
    FrameExchange(Transport& transport, LinkState& link, const CardLine& card, QObject* parent = nullptr);

    LinkState& link() { return m_link; }
    // The card as it stands now; read at every step of an exchange.
    virtual CardLine card() const { return m_card; }
    void setCard(const CardLine& card) { m_card = card; }

    // Sends `frame` and waits up to `timeoutMs` for an acceptable reply.
    ExchangeResult send(const QByteArray& frame, int timeoutMs);

    // Waits until replyState is set or `timeoutMs` have passed; an A-class
    // card counts as acknowledged afterwards, since it never answers.
    void waitForReply(int timeoutMs);

    // The longest the write may take to leave the port before it counts as
    // failed: twice the frame's time on the wire plus this margin.
    void setDrainMargin(int ms) { m_drainMarginMs = ms; }

    // The result of the last exchange whose line failed (a default result
    // when none has).
    const ExchangeResult& lastFailure() const { return m_lastFailure; }
    // From now on lastFailure is only a failure of the exchanges to come.
    void forgetLastFailure() { m_lastFailure = ExchangeResult(); }
    // The frames of every exchange so far.
    const FrameCounts& counts() const { return m_counts; }

signals:
    // A settings reply from our card arrived; nothing has applied it yet.
    void settingsReplyReceived(const QByteArray& reply);
    void replyReceived(dotsign::RxEvent event, const QByteArray& bytes);

private:
    void onReadyRead();
    void onFailed(const QString& reason);
    int drainTimeout(int frameBytes) const;

    Transport& m_transport;
    LinkState& m_link;
    CardLine m_card;
    QString m_failure;
    ExchangeResult m_lastFailure;
    FrameCounts m_counts;
    int m_drainMarginMs = 3000;
};

} // namespace dotsign
