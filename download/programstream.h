#pragma once
// A program's plane stream: the bytes its data blocks carry, in order. Rows
// run top to bottom through every frame of the program; each row is its red
// bytes and then, on a two-colour screen, its green bytes (bit 7 is the
// leftmost LED of eight). The stream is a value: made once from the planes,
// it outlives them and can be read by any number of senders at once.

#include "project/projectdocument.h"
#include "project/status.h"
#include "protocol/framebuffer.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace dotsign {

class LedPlanes;

// What the frames of one program look like.
struct ProgramShape
{
    int program = 0;     // 1-based number n
    int frames = 0;      // F: pages of the program's last zone
    int rows = 0;        // R = screenHeight * F
    int bytesPerRow = 0; // B = screenWidth / 8 (columns past a multiple of 8 are never sent)
    int colours = 1;     // 1 red only, 2 red and green
    int rowBytes() const { return bytesPerRow * colours; }
    qint64 streamBytes() const { return qint64(rows) * bytesPerRow * colours; }
    int dataBlocks() const { return static_cast<int>((streamBytes() + 511) / 512); }
};

// F, R, B of program n, from its last zone (slot zoneCount). Empty when that
// zone's height is 0 (the download cannot page it and stops).
std::optional<ProgramShape> programShape(const ProjectDocument& state, int n);
// The same for program n's record `program` as a render left it.
std::optional<ProgramShape> programShape(const ProjectDocument& state, const ProgramRecord& program, int n);

struct ProgramStream
{
    ProgramShape shape;
    QByteArray bytes; // shape.streamBytes() bytes
};

// The stream of a program whose zones are rendered into `planes`.
ProgramStream streamFromPlanes(const LedPlanes& planes, const ProgramShape& shape);

// Cuts the stream into data blocks in `buffer` (bytes 8..521: program number,
// block number, 512 data bytes) and calls `sendBlock(block)` for every full
// block and for the last, zero-filled one. `rowDone(done, total)` follows the
// bytes produced, row by row. Returns the number of the last block sent (1
// when the program had no data) or the first failure.
struct StreamResult
{
    Status status;
    int lastBlock = 1;
};
StreamResult streamProgram(const ProgramStream& stream, FrameBuffer& buffer,
                           const std::function<Status(int block)>& sendBlock,
                           const std::function<void(qint64 done, qint64 total)>& rowDone = {});

} // namespace dotsign
