/*
 * Works out a program's frame shape, copies the rendered planes into a byte stream of that shape,
 * and cuts the stream into numbered data blocks for a sender. programShape takes the frame count
 * from the last zone's content height and caps it to the plane rows. streamFromPlanes reads the
 * planes row by row, red bytes then green. streamProgram packs the rows into fixed-size blocks
 * through the caller's FrameBuffer, calling sendBlock for each block and stopping at the first
 * failure.
 */
#include "download/programstream.h"

#include "protocol/frames.h"
#include "protocol/programframes.h"
#include "render/ledplanes.h"

#include <algorithm>

namespace dotsign {

std::optional<ProgramShape> programShape(const ProjectDocument& state, int n)
{
    return programShape(state, state.program(n), n);
}

std::optional<ProgramShape> programShape(const ProjectDocument& state, const ProgramRecord& p, int n)
{
    // The last zone is slot zoneCount, clamped so that a count of 0 still looks at slot 1 and a
    // count past the slots looks at the last slot.
    const int last = std::clamp(p.zoneCount, 1, kZoneSlots);
    const ZoneRecord& z = p.zone(last);
    if (z.zoneHeight <= 0)
        return std::nullopt;
    ProgramShape shape;
    shape.program = n;
    const int screenHeight = std::max(0, state.hw.screenHeight);
    // Pages rounded up: content of 50 rows in a 16-row zone gives (50 + 15) / 16 = 4 frames. A
    // negative content height gives 0 frames.
    shape.frames = std::max(0, (z.zoneInfoHeight + z.zoneHeight - 1) / z.zoneHeight);
    // The planes hold 6144 rows; a zone height read from a damaged file must
    // not make the download stream rows that do not exist.
    if (screenHeight > 0)
        shape.frames = std::min(shape.frames, LedPlanes::kUsedRows / screenHeight);
    // With a screen height of 32 and 4 frames this gives 128 rows. A screen without height gives 0
    // rows.
    shape.rows = screenHeight * shape.frames;
    // Only whole bytes are sent: a width of 100 gives 12 bytes and leaves its last 4 columns out.
    // The count is capped at the plane width.
    shape.bytesPerRow = std::clamp(state.hw.screenWidth / 8, 0, LedPlanes::kUsedColumns / 8);
    // Colour type 0 is red only; any other value sends green as well.
    shape.colours = state.screen.colourType == 0 ? 1 : 2;
    return shape;
}

ProgramStream streamFromPlanes(const LedPlanes& planes, const ProgramShape& shape)
{
    // Left uninitialised because the loops below write every byte: rows times rowBytes, which is
    // streamBytes.
    ProgramStream stream{shape, QByteArray(static_cast<qsizetype>(shape.streamBytes()), Qt::Uninitialized)};
    char* out = stream.bytes.data();
    for (int r = 0; r < shape.rows; ++r) {
        for (int c = 0; c < shape.bytesPerRow; ++c)
            *out++ = static_cast<char>(planes.redByte(r, c));
        if (shape.colours == 2)
            for (int c = 0; c < shape.bytesPerRow; ++c)
                *out++ = static_cast<char>(planes.greenByte(r, c));
    }
    return stream;
}

StreamResult streamProgram(const ProgramStream& stream, FrameBuffer& buffer,
                           const std::function<Status(int block)>& sendBlock,
                           const std::function<void(qint64 done, qint64 total)>& rowDone)
{
    StreamResult result;
    const ProgramShape& shape = stream.shape;
    const qint64 total = shape.streamBytes();
    const int rowBytes = shape.rowBytes();
    int filled = 0; // data bytes of the current block already in the buffer
    const auto send = [&] {
        buffer.set(datablock::kProgram, static_cast<uint8_t>(shape.program));
        // Blocks are numbered from 2: lastBlock starts at 1 and is raised before each send. A
        // stream with no data therefore sends nothing and reports block 1.
        buffer.set(datablock::kBlock, static_cast<uint8_t>(++result.lastBlock));
        result.status = sendBlock(result.lastBlock);
        filled = 0;
        return result.status.ok;
    };
    // A stream shorter than its shape (never made by streamFromPlanes) ends early.
    const qint64 rows =
        rowBytes > 0 ? std::min<qint64>(shape.rows, stream.bytes.size() / rowBytes) : shape.rows;
    const char* row = stream.bytes.constData();
    for (qint64 r = 0; r < rows; ++r, row += rowBytes) {
        // A block fills up in the middle of a row and goes out at once.
        for (int taken = 0; taken < rowBytes;) {
            // With 96-byte rows and 512 data bytes a block, five rows fill 480 bytes. The sixth
            // row puts 32 bytes into the first block, which is sent, and carries its other 64 into
            // the next block.
            const int n = std::min(rowBytes - taken, kBlockDataSize - filled);
            buffer.write(datablock::kData + filled, row + taken, n);
            filled += n;
            taken += n;
            // A failed send returns at once with the failure in result.status.
            if (filled == kBlockDataSize && !send())
                return result;
        }
        // Progress is reported after each whole row, counting only the bytes placed in blocks so
        // far.
        if (rowDone)
            rowDone((r + 1) * rowBytes, total);
    }
    // The last partial block is zero-padded so that bytes left in the buffer by an earlier block
    // do not travel. Its send status ends up in the result either way.
    if (filled > 0) {
        for (int i = filled; i < kBlockDataSize; ++i)
            buffer.set(datablock::kData + i, 0);
        send();
    }
    return result;
}

} // namespace dotsign
