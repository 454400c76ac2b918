#include "sim/gifwriter.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <gif_lib.h>

namespace dotsign {

namespace {

// Bits of the smallest table (2 .. 256 entries) that holds `colours`.
int tableBits(int colours)
{
    int bits = 1;
    while ((1 << bits) < colours && bits < 8)
        ++bits;
    return bits;
}

struct MapDeleter
{
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// giflib wants a whole power-of-two table; the entries past the image's
// colours are black.
ColourMap colourMap(const QVector<QRgb>& colours)
{
    const int bits = tableBits(static_cast<int>(colours.size()));
    std::vector<GifColorType> entries(size_t{1} << bits, GifColorType{0, 0, 0});
    for (int i = 0; i < colours.size() && i < (1 << bits); ++i) {
        const QRgb c = colours.at(i);
        entries[static_cast<size_t>(i)] =
            GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                         static_cast<GifByteType>(qBlue(c))};
    }
    return ColourMap(GifMakeMapObject(1 << bits, entries.data()));
}

QImage indexed(const QImage& image)
{
    if (image.format() == QImage::Format_Indexed8)
        return image;
    return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

void GifStream::Closer::operator()(GifFileType* gif) const
{
    EGifCloseFile(gif, nullptr);
}

GifStream::GifStream(QIODevice* out) : m_out(out) {}

GifStream::~GifStream()
{
    m_closing = true;
    m_gif.reset();
}

bool GifStream::start(const QImage& first)
{
    // giflib hands over every encoded byte here; a short write fails the stream.
    const OutputFunc write = [](GifFileType* gif, const GifByteType* bytes, int count) -> int {
        auto* self = static_cast<GifStream*>(gif->UserData);
        if (self->m_closing)
            return count;
        self->m_ok = self->m_ok && self->m_out &&
                     self->m_out->write(reinterpret_cast<const char*>(bytes), count) == count;
        return self->m_ok ? count : 0;
    };
    int error = 0;
    m_gif.reset(EGifOpen(this, write, &error));
    if (!m_gif)
        return m_ok = false;
    m_size = first.size();
    m_global = first.colorTable();
    const ColourMap global = colourMap(m_global);
    // Endless looping, as every player of the recordings expects.
    static const GifByteType kLoop[] = {1, 0, 0};
    EGifSetGifVersion(m_gif.get(), true);
    return global &&
           EGifPutScreenDesc(m_gif.get(), m_size.width(), m_size.height(), 8, 0, global.get()) == GIF_OK &&
           EGifPutExtensionLeader(m_gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(m_gif.get(), 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(m_gif.get(), sizeof kLoop, kLoop) == GIF_OK &&
           EGifPutExtensionTrailer(m_gif.get()) == GIF_OK && m_ok;
}

bool GifStream::putFrame(const QImage& image, int delayCs)
{
    GifFileType* gif = m_gif.get();
    // Graphic control: keep the frame until the next covers it, no transparent
    // colour. Written out rather than through giflib's control block, whose
    // unused transparent index would differ from the recordings made so far.
    const int delay = std::clamp(delayCs, 0, 65535);
    const GifByteType control[4] = {DISPOSE_DO_NOT << 2, static_cast<GifByteType>(delay & 0xFF),
                                    static_cast<GifByteType>(delay >> 8), 0};
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) != GIF_OK)
        return false;

    ColourMap local;
    if (image.colorTable() != m_global) {
        local = colourMap(image.colorTable());
        if (!local)
            return false;
    } else if (gif->Image.ColorMap) {
        // giflib forgets, without freeing it, a local table of the frame
        // before when this frame has none.
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    if (EGifPutImageDesc(gif, 0, 0, m_size.width(), m_size.height(), false, local.get()) != GIF_OK)
        return false;
    // giflib masks the line it is given in place, so each row goes through a copy.
    std::vector<GifPixelType> row(static_cast<size_t>(m_size.width()));
    for (int y = 0; y < m_size.height(); ++y) {
        const uchar* pixels = image.constScanLine(y);
        std::copy(pixels, pixels + row.size(), row.begin());
        if (EGifPutLine(gif, row.data(), static_cast<int>(row.size())) != GIF_OK)
            return false;
    }
    return true;
}

bool GifStream::add(const GifFrame& frame)
{
    QImage image = indexed(frame.image);
    if (image.isNull() || !m_ok)
        return false;
    if (!m_gif && !start(image))
        return m_ok = false;
    if (image.size() != m_size)
        image = image.copy(0, 0, m_size.width(), m_size.height());
    if (!putFrame(image, frame.delayCs))
        m_ok = false;
    return m_ok;
}

bool GifStream::finish()
{
    if (!m_gif)
        return false;
    // Closing writes the trailer.
    const bool closed = EGifCloseFile(m_gif.release(), nullptr) == GIF_OK;
    return closed && m_ok;
}

QByteArray encodeGif(const std::vector<GifFrame>& frames)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    GifStream gif(&buffer);
    for (const GifFrame& frame : frames)
        if (!gif.add(frame))
            return {};
    return gif.finish() ? bytes : QByteArray();
}

QString writeGif(const QString& path, const std::vector<GifFrame>& frames)
{
    const QByteArray bytes = encodeGif(frames);
    if (bytes.isEmpty())
        return QStringLiteral("no frames to write");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    return {};
}

} // namespace dotsign
