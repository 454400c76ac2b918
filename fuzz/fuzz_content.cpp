// A rendering's binary form read back as a sign's agent would read it from a
// network: whatever the bytes, reading ends with a content or one message,
// and a content read is one that, written again, gives the same bytes and
// sends the frames its digest names.
#include "download/contentformat.h"
#include "download/download.h"

#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Counts what a download of the content hands over.
class CountingSink : public dotsign::DownloadSink
{
public:
    dotsign::FrameBuffer& frameBuffer() override { return m_buffer; }
    dotsign::SignTarget target() const override { return {0x05, 0x05, true}; }
    dotsign::Status programIndex(int, const QByteArray& frame) override { return take(frame); }
    dotsign::Status dataBlock(int, int, const QByteArray& frame) override { return take(frame); }
    dotsign::Status programEnd(int, int) override { return dotsign::Status::success(); }
    dotsign::Status refuse(const dotsign::ProgramFault&) override
    {
        return dotsign::Status::failure(QStringLiteral("refused"));
    }
    qint64 bytes = 0;

private:
    dotsign::Status take(const QByteArray& frame)
    {
        bytes += frame.size();
        return dotsign::Status::success();
    }
    dotsign::FrameBuffer m_buffer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<dotsign::ScreenContent> content = dotsign::decodeContent(bytes, &error);
    check(content.has_value() == error.isEmpty());
    if (!content)
        return 0;
    check(dotsign::encodeContent(*content) == bytes);
    check(content->programs.size() <= size_t(dotsign::kMaxPrograms));
    CountingSink sink;
    const dotsign::Status sent = dotsign::sendContent(*content, sink, {});
    check(sent.ok == !content->fault.has_value());
    check(sink.bytes <= qint64(size) * 2 + 300 * dotsign::kMaxPrograms);
    return 0;
}
