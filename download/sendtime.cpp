/*
 * Estimates how long one program of a given shape takes to send, from its frame lengths and the
 * wait after each frame.
 */
#include "download/sendtime.h"

#include "protocol/frames.h"

namespace dotsign {

qint64 wireTimeMs(qint64 bytes, int baudRate)
{
    // Ten bits a byte, rounded up to a whole millisecond: 1000 bytes at 9600 baud give 1042 ms. A
    // baud rate of 0 or less gives 0.
    return baudRate > 0 ? (bytes * 10 * 1000 + baudRate - 1) / baudRate : 0;
}

SendEstimate estimateProgram(const ProgramShape& shape, int baudRate)
{
    SendEstimate e;
    e.dataBlocks = shape.dataBlocks();
    e.wireBytes = kProgramIndexLength + qint64(e.dataBlocks) * kDataBlockLength + kEndOfProgramLength;
    e.wireMs = wireTimeMs(e.wireBytes, baudRate);
    e.waitMs = kProgramIndexWait;
    // Data blocks are numbered from 2, as streamProgram numbers them.
    for (int block = 2; block < 2 + e.dataBlocks; ++block)
        e.waitMs += dataBlockWait(block);
    e.waitMs +=
        kProgramIndexWait + kEndOfProgramWait; // the extra wait for the last block, then the end frame
    return e;
}

} // namespace dotsign
