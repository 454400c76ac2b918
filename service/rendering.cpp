// What a rendering puts on the wire, as a digest, and what it looks like,
// as a picture of LEDs.
#include "download/sink.h"
#include "fleet/fleetsend.h"
#include "sim/playerrender.h"
#include "sim/signcontent.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <algorithm>

namespace dotsign {

namespace {

// Takes every frame of a download and feeds it to a hash instead of a line.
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

QByteArray renderingDigest(const RenderedProject& project)
{
    DigestSink sink;
    sendRendered(project, sink, {});
    return sink.result();
}

QByteArray renderingPicture(const RenderedProject& project)
{
    std::vector<LedImage> pages;
    int width = 0, height = 0;
    for (const RenderedProgram& program : project.programs) {
        const ProgramShape& shape = program.stream.shape;
        if (shape.frames < 1 || shape.bytesPerRow < 1)
            continue;
        const int w = shape.bytesPerRow * 8, h = shape.rows / shape.frames;
        std::vector<LedImage> frames = decodeFrames(program.stream.bytes, w, h, shape.colours, 1);
        if (frames.empty())
            continue;
        pages.push_back(std::move(frames.front()));
        width = std::max(width, w);
        height += h + (pages.size() > 1 ? 2 : 0);
    }
    if (pages.empty()) {
        width = 64;
        height = 16;
    }
    // One program under the other, two dark rows apart.
    LedImage all(width, height);
    int y = 0;
    for (const LedImage& page : pages) {
        all.blit(page, 0, y);
        y += page.height + 2;
    }
    const int pitch = std::clamp(1024 / std::max(1, width), 2, 6);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    renderDots(all, pitch, 200).save(&buffer, "PNG");
    return png;
}

} // namespace dotsign
