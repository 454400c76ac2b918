// What a rendering looks like, as a picture of LEDs.
#include "download/screencontent.h"
#include "service/signservice.h"
#include "sim/playerrender.h"
#include "sim/signcontent.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

namespace dotsign {

// Draws the first frame of each program, stacked top to bottom, as a PNG of LED dots. Programs
// with no frames or no bytes per row, or whose stream decodes to nothing, are left out.
QByteArray renderingPicture(const ScreenContent& project)
{
    std::vector<LedImage> pages;
    int width = 0, height = 0;
    for (const ProgramContent& program : project.programs) {
        const ProgramShape& shape = program.stream.shape;
        if (shape.frames < 1 || shape.bytesPerRow < 1)
            continue;
        // Each byte of a row is eight LEDs, and the stream stacks the rows of all frames: 10 bytes
        // per row and 64 rows over 4 frames give 80x16.
        const int w = shape.bytesPerRow * 8, h = shape.rows / shape.frames;
        std::vector<LedImage> frames = decodeFrames(program.stream.bytes, w, h, shape.colours, 1);
        if (frames.empty())
            continue;
        pages.push_back(std::move(frames.front()));
        width = std::max(width, w);
        // The two-row gap is added only from the second page on.
        height += h + (pages.size() > 1 ? 2 : 0);
    }
    // With nothing to draw, an empty 64x16 panel is drawn instead.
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
    // The dot pitch aims for a picture about 1024 pixels wide, kept between 2 and 6: a width of
    // 256 gives 4, 64 gives 16 and is cut to 6.
    const int pitch = std::clamp(1024 / std::max(1, width), 2, 6);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    renderDots(all, pitch, 200).save(&buffer, "PNG");
    return png;
}

} // namespace dotsign
