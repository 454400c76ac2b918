/*
 * Sends a download's frames to a control card through a FrameExchange: the download calls
 * programIndex, dataBlock and programEnd for each program, and each of these does one exchange
 * with its own reply wait. Only a port failure stops the download, and it is logged with its
 * reason. An unanswered end-of-program is passed to the note callback instead.
 */
#include "download/cardsink.h"

#include "protocol/frames.h"
#include "protocol/programframes.h"

#include <QLoggingCategory>

namespace dotsign {

Q_DECLARE_LOGGING_CATEGORY(lcDownload)
Q_LOGGING_CATEGORY(lcDownload, "dotsign.download")

namespace {

// Logs the internal reason but returns the generic send-failed message to the operator.
Status sendFailed(const QString& why)
{
    qCWarning(lcDownload).noquote() << "download stopped:" << why;
    return Status::failure(sendFailedMessage());
}

// A broken line: the operator's message, with the transport's explanation
// beside it when it has one (a network link names the server and the fault).
Status sendFailed(const ExchangeResult& r)
{
    qCWarning(lcDownload).noquote() << "download stopped:" << r.reason;
    // status(false) builds the failure from the exchange's own result.
    return r.status(false);
}

} // namespace

ExchangeResult SendProgramIndex(FrameExchange& ex, const QByteArray& frame)
{
    return ex.send(frame, kProgramIndexWait);
}

ExchangeResult SendProgramData(FrameExchange& ex, const QByteArray& frame, int block)
{
    return ex.send(frame, dataBlockWait(block));
}

ExchangeResult SendProgramEnd(FrameExchange& ex, const QByteArray& frame)
{
    return ex.send(frame, kEndOfProgramWait);
}

CardSink::CardSink(FrameExchange& exchange, NoteFunction note) : m_exchange(exchange), m_note(std::move(note))
{}

SignTarget CardSink::target() const
{
    // The same download address is used for both fields of the SignTarget, and the class comes
    // from the card description.
    const uint8_t address = downloadAddress(m_exchange.link().address.target);
    return SignTarget{address, address, m_exchange.card().classA};
}

Status CardSink::programIndex(int, const QByteArray& frame)
{
    const ExchangeResult r = SendProgramIndex(m_exchange, frame);
    // Whatever the card answered is ignored here; only a failed port ends the download.
    return r.portFailed ? sendFailed(r) : Status::success();
}

Status CardSink::dataBlock(int, int block, const QByteArray& frame)
{
    const ExchangeResult r = SendProgramData(m_exchange, frame, block);
    return r.portFailed ? sendFailed(r) : Status::success();
}

Status CardSink::programEnd(int, int)
{
    // The last data block's acknowledgement may still be on its way.
    m_exchange.waitForReply(kProgramIndexWait);
    // The end frame is built here from the link's frame buffer and target address, so the program
    // number and last block passed in are not used.
    const QByteArray frame = endOfProgramFrame(frameBuffer(), target().address);
    const ExchangeResult end = SendProgramEnd(m_exchange, frame);
    if (end.portFailed)
        return sendFailed(end);
    // A missing acknowledgement is reported as a note (status(true)) and the download still
    // succeeds.
    if (!end.acknowledged && m_note)
        m_note(end.status(true));
    return Status::success();
}

Status CardSink::refuse(const ProgramFault& fault)
{
    // This fault kind gets a fixed, program-numbered reason in the log; every other kind logs its
    // own detail, and both return the same operator message.
    if (fault.kind == ProgramFault::LastZoneWithoutHeight)
        return sendFailed(QStringLiteral("program %1: its last zone has height 0").arg(fault.program));
    return sendFailed(fault.detail);
}

Status downloadToCard(const ProjectDocument& state, FrameExchange& exchange, LedPlanes& planes,
                      const DownloadObserver& observer)
{
    // The sink shares the observer's note, so missing acknowledgements reach the same listener as
    // the rest of the download's progress.
    CardSink sink(exchange, observer.note);
    return downloadProject(state, planes, sink, observer);
}

} // namespace dotsign
