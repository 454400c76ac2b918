#pragma once
// The download's sink that sends to a card: one exchange per frame, each
// with its own reply wait. The index and the blocks only stop the download
// when the line fails, whatever the card answers; a missing answer to the
// end of a program is noted and the download goes on.

#include "download/download.h"
#include "download/sink.h"
#include "exchange/frameexchange.h"

namespace dotsign {

// The three frames of a program on the line.
ExchangeResult SendProgramIndex(FrameExchange& ex, const QByteArray& frame);
ExchangeResult SendProgramData(FrameExchange& ex, const QByteArray& frame, int block);
ExchangeResult SendProgramEnd(FrameExchange& ex, const QByteArray& frame);

class CardSink : public DownloadSink
{
public:
    // The frames go to the card the exchange's link state targets; `note`
    // hears of missing end-of-program acknowledgements.
    CardSink(FrameExchange& exchange, NoteFunction note);

    FrameBuffer& frameBuffer() override { return m_exchange.link().frameBuffer; }
    SignTarget target() const override;
    Status programIndex(int program, const QByteArray& frame) override;
    Status dataBlock(int program, int block, const QByteArray& frame) override;
    Status programEnd(int program, int lastBlock) override;
    Status refuse(const ProgramFault& fault) override;

private:
    FrameExchange& m_exchange;
    NoteFunction m_note;
};

// The serial download of every program of the screen. Stops at the first
// port failure, an unreadable date or time, or a last zone of height 0, with
// "串口数据发送失败。".
Status downloadToCard(const ProjectDocument& state, FrameExchange& exchange, LedPlanes& planes,
                      const DownloadObserver& observer);

} // namespace dotsign
