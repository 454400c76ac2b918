#include "download/screencontent.h"

#include "download/download.h"

#include <QCryptographicHash>

namespace dotsign {

namespace {

// Takes every frame of a download and feeds it to a hash instead of a line.
// The tags and numbers keep frames apart; the layout of what is hashed is
// fixed for good, since journals on disk hold the digests.
class DigestSink : public DownloadSink
{
public:
    FrameBuffer& frameBuffer() override { return m_buffer; }
    SignTarget target() const override { return {}; }
    Status programIndex(int program, const QByteArray& frame) override
    {
        add('I', program, frame);
        return Status::success();
    }
    Status dataBlock(int program, int block, const QByteArray& frame) override
    {
        add('D', program * 100000 + block, frame);
        return Status::success();
    }
    Status programEnd(int program, int lastBlock) override
    {
        add('E', program * 100000 + lastBlock, QByteArray());
        return Status::success();
    }
    Status refuse(const ProgramFault& fault) override
    {
        add('R', fault.program * 10 + fault.kind, fault.detail.toUtf8());
        return Status::failure(fault.detail);
    }
    QByteArray result() { return m_hash.result().toHex(); }

private:
    void add(char tag, int number, const QByteArray& bytes)
    {
        m_hash.addData(QByteArrayView(&tag, 1));
        m_hash.addData(QByteArray::number(number));
        m_hash.addData(QByteArray::number(bytes.size()));
        m_hash.addData(bytes);
    }
    FrameBuffer m_buffer;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace

qint64 ScreenContent::streamBytes() const
{
    qint64 bytes = 0;
    for (const ProgramContent& p : programs)
        bytes += p.stream.shape.streamBytes();
    return bytes;
}

QByteArray ScreenContent::digest() const
{
    DigestSink sink;
    sendContent(*this, sink, {});
    return sink.result();
}

} // namespace dotsign
