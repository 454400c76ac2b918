#pragma once
// GIF89a recordings of the virtual sign, encoded by giflib: a handful of
// palette colours per frame, looping forever. The first frame's palette is
// the global one; a frame with other colours (the brightness changed)
// carries its own.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
struct GifFileType;

namespace dotsign {

struct GifFrame
{
    QImage image;    // Format_Indexed8 with at most 256 colours
    int delayCs = 5; // hundredths of a second
};

// Writes a GIF frame by frame, so that a long recording never sits in
// memory as a whole. The first frame fixes the size and the global palette.
class GifStream
{
public:
    explicit GifStream(QIODevice* out);
    ~GifStream();
    GifStream(const GifStream&) = delete;
    GifStream& operator=(const GifStream&) = delete;

    bool add(const GifFrame& frame);
    // Writes the trailer; false when any write failed or no frame was added.
    bool finish();

private:
    struct Closer
    {
        void operator()(GifFileType* gif) const;
    };

    bool start(const QImage& first);
    bool putFrame(const QImage& image, int delayCs);

    QIODevice* m_out;
    std::unique_ptr<GifFileType, Closer> m_gif;
    QSize m_size;
    QVector<QRgb> m_global;
    bool m_ok = true;
    bool m_closing = false; // giflib's own trailer on an abandoned stream is dropped
};

// All frames must have the size of the first; frames that are not indexed
// are converted. Empty input gives an empty array.
QByteArray encodeGif(const std::vector<GifFrame>& frames);

// Writes `frames` to `path`; returns an empty string or the reason it failed.
QString writeGif(const QString& path, const std::vector<GifFrame>& frames);

} // namespace dotsign
