#pragma once
// The three frames of a program download, assembled in the shared frame
// buffer (see framebuffer.h for why the buffer's leftovers matter).
//
// Per program the card sees: the 252-byte index (kind 0xFE), then data blocks
// 2, 3, ... (kind 0xFD, 512 data bytes each, red and green rows interleaved),
// then the untagged end-of-program frame with the final block count.

#include "project/records.h"
#include "protocol/framebuffer.h"
#include "protocol/frames.h"

#include <QByteArray>
#include <array>
#include <optional>

namespace dotsign {

// The program index. Per-slot fields are four consecutive bytes, one per zone
// slot 1..4; widths, heights and x positions travel divided by 8.
namespace indexframe {
constexpr int kTemplate = 8;
constexpr int kZoneFlag = 9;
constexpr int kZoneType = 13;
constexpr int kZoneX = 17;
constexpr int kZoneY = 21;
constexpr int kZoneWidth = 25;
constexpr int kZoneHeight = 29;
constexpr int kZoneInfoHeight = 33;
constexpr int kZeroed = 37; // 37..43 are always zero
constexpr int kZeroedLength = 7;
constexpr int kPlayModeHigh = 44;
constexpr int kEffect = 45;
constexpr int kSpeed = 49;
constexpr int kStay = 53;
constexpr int kCarriedOver = 57; // 57..60 are never written
constexpr int kPlayModeLow = 61;
constexpr int kTimedPlay = 62;
constexpr int kStartDate = 63;
constexpr int kEndDate = 66; // year mod 100, month, day each
constexpr int kWeekdays = 69;
constexpr int kSlotStart = 76; // five times hour, minute
constexpr int kSlotStop = 86;
constexpr int kSlotVolume = 96;
constexpr int kVoiceGender = 101;
constexpr int kFixedTextLength = 102;
constexpr int kFont = 106;
constexpr int kFontSize = 110;
constexpr int kZeroedToo = 114; // 114..117 are always zero
constexpr int kZeroedTooLength = 4;
constexpr int kColour = 118;
constexpr int kClockStyle = 122;
constexpr int kInfoY = 126;
constexpr int kClockWeekPos = 130;
constexpr int kClockTimePos = 134;
constexpr int kClockOptions = 138;
constexpr int kClockYearFormat = 142;
constexpr int kClockMultiLine = 146;
constexpr int kZoneCount = 150; // twice
constexpr int kProgramCount = 152;
constexpr int kFirstWord = 153;
constexpr int kLastClockSlot = 154;
constexpr int kProgramIndex = 155;
constexpr int kClearFirst = 156;
constexpr int kClockPositions = 160; // 7 elements x (X high, X low, Y) x 4 slots
constexpr int kCloseTag = taggedframe::closeTagAt(kProgramIndexLength);
constexpr uint8_t kTrailer = 0x01; // after the closing tag: the kind, then 0x01
static_assert(kClockPositions + 7 * 3 * kZoneSlots == kCloseTag);
static_assert(kCloseTag == 244);
} // namespace indexframe

namespace datablock {
constexpr int kProgram = 8;
constexpr int kBlock = 9;
constexpr int kData = 10;
constexpr int kCloseTag = taggedframe::closeTagAt(kDataBlockLength);
constexpr uint8_t kTrailer = indexframe::kTrailer;
static_assert(kData + kBlockDataSize == kCloseTag);
// The index's bytes 57..60, which it never writes, are these data bytes of
// the block before it.
static_assert(indexframe::kCarriedOver - kData == 47);
} // namespace datablock

// The end-of-program frame: a fixed run, the address, then the program
// number and block count that the download leaves at bytes 8 and 9.
namespace endframe {
constexpr std::array<uint8_t, 7> kMarker = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xFF};
constexpr int kAddress = 7;
constexpr int kProgram = 8;
constexpr int kCount = 9;
static_assert(kMarker.size() == kAddress);
static_assert(kCount + 1 == kEndOfProgramLength);
static_assert(kProgram == datablock::kProgram && kCount == datablock::kBlock,
              "the end frame sends what the data area's first bytes hold");
} // namespace endframe

// What the program index needs besides the program record: where the
// program stands among the screen's programs, the address and the card
// class's speed rule.
struct IndexSettings
{
    int k = 0;            // 0-based program number, byte 155
    int programCount = 0; // byte 152
    int firstWord = 0;    // byte 153, its low 8 bits
    uint8_t address = 1;
    bool classA = false; // A cards take zone speeds as they are, B and C one higher
};

// Builds the program index of `program` in `buffer`. Dates and slot times are
// read from their stored text; when one of them is not a valid date or time
// the buffer is left untouched and the message names the field.
std::optional<QByteArray> programIndexFrame(FrameBuffer& buffer, const ProgramRecord& program,
                                            const IndexSettings& settings, QString* error = nullptr);
// The same for program k (0-based) of a screen, with the screen's card class.
std::optional<QByteArray> programIndexFrame(FrameBuffer& buffer, const ScreenRecord& screen, int k,
                                            uint8_t address, QString* error = nullptr);

// Writes the tags and address of a data block around the 512 data bytes and
// the program and block numbers the download put at bytes 8..521.
QByteArray dataBlockFrame(FrameBuffer& buffer, uint8_t address);
// Fills bytes 8..521 for one block: program number, block number (low 8
// bits) and up to 512 data bytes, the rest zero.
void setDataBlock(FrameBuffer& buffer, int program, int block, const QByteArray& data);

// Sets bytes 8 and 9 for the end-of-program frame: the program number and the
// final block count after the last data block `lastBlock`.
void setFinalCount(FrameBuffer& buffer, int program, int lastBlock);
// Writes bytes 0..7 of the end-of-program frame and returns the 10 bytes;
// bytes 8 (program number) and 9 (block count) are those the download set.
QByteArray endOfProgramFrame(FrameBuffer& buffer, uint8_t address);
// The block count the end frame carries after the last data block `lastBlock`:
// the last block + 1 unless it is a multiple of 8.
int finalBlockCount(int lastBlock);

} // namespace dotsign
