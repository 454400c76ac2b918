#pragma once
// Where the frames of a download go. The download builds every frame of a
// program in the sink's frame buffer and hands it over; the sink puts it on
// a line to a card (CardSink) or into the USB-disk file (UsbDiskSink).
//
// The sink is the sign's side of the download: it owns the frame buffer
// whose leftovers the frames carry (the index's bytes 57..60, the end
// frame's bytes 8 and 9) and says how the frames address the sign. Sending
// one rendered download to several signs takes one sink per sign.

#include "project/status.h"
#include "protocol/framebuffer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace dotsign {

// How the frames address the sign.
struct SignTarget
{
    uint8_t address = 1;      // the program index and the end of the program
    uint8_t blockAddress = 1; // the data blocks
    bool classA = false;      // A cards take zone speeds as they are, B and C one higher
};

// Why the download could not build the frames of a program.
struct ProgramFault
{
    enum Kind {
        LastZoneWithoutHeight, // the program's last zone has height 0 and cannot be paged
        UnreadableSchedule,    // a date or slot time of the program is not a date or time
        ScreenWithoutSize      // the screen is less than 8 columns wide or has no rows: nothing to send
    };
    Kind kind;
    int program = 0; // 1-based
    QString programName;
    QString detail; // the field and its text
};

class DownloadSink
{
public:
    virtual ~DownloadSink() = default;

    virtual FrameBuffer& frameBuffer() = 0;
    virtual SignTarget target() const = 0;

    // Before the first program is rendered.
    virtual Status begin() { return Status::success(); }
    virtual Status programIndex(int program, const QByteArray& frame) = 0;
    virtual Status dataBlock(int program, int block, const QByteArray& frame) = 0;
    // After the last data block; bytes 8 and 9 of the frame buffer hold the
    // program number and the final block count.
    virtual Status programEnd(int program, int lastBlock) = 0;
    // After the last program.
    virtual Status finish() { return Status::success(); }
    // What the operator is told when a program's frames cannot be built; the
    // download stops there.
    virtual Status refuse(const ProgramFault& fault) = 0;
};

} // namespace dotsign
