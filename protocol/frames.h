#pragma once
// The controller card's serial protocol.
//
// The link is half-duplex and strictly one frame per exchange: the host opens
// the port, writes one frame, waits a fixed time for the card's answer and
// closes the port again. Nothing is framed at the byte level: there is no
// length field, no checksum and no escaping, and both sides tell messages
// apart by their fixed lengths and tags alone.
//
// Most frames are wrapped in ASCII tags: "SNDDAT" opens, "SNDDEN" closes. The
// byte after the opening tag says what follows (0xFF control and settings,
// 0xFE program index, 0xFD program data block); the two bytes after the
// closing tag are 0xFF 0xFF unless a layout says otherwise. The byte after
// the kind is the card address, 1..128, or 0xFF for every card on the line.
// A-class cards cannot be addressed, so control frames go to them as 0xFF.
// The short probes are bare ASCII: "CON"+address (communication test),
// "CONE" (every card), "CON"+0x00 (discovery), "Tes"+address or "Test"
// (unit-board test), "SNDR"+address (read the settings back). The end of a
// program download is the untagged run FF FE FD FC FB FA FF, address,
// program number, block count (programframes.h).
//
// The card acknowledges a frame it accepted with three bytes: 0x60, its own
// address, and a byte nobody looks at. The only other thing it ever sends is
// the 33-byte answer to "SNDR": bytes 8..40 of the screen-settings frame as
// the card holds them, its address first and its class (3 C, 2 B) at byte 7.
// A-class cards never answer at all; the host simply waits out the timeout
// and carries on as if acknowledged.
//
// Timing: each frame has its own reply wait (300 ms for the short control
// frames, 600 ms for a data block, 1500 ms for every eighth block, during
// which the card writes its flash). The wait starts only once the last byte
// has left the port: at 4800 bit/s a 530-byte block is 1.1 s on the wire.
//
// Every value is an unsigned byte; a wider value travels as its low 8 bits.
// Everything here is bytes in, bytes out: the exchange (exchange/) sends the
// frames, the download (download/) builds the program frames in order.

#include "project/records.h"

#include <QByteArray>
#include <QDateTime>
#include <array>
#include <cstdint>
#include <utility>

namespace dotsign {

inline constexpr char kOpenTag[] = "SNDDAT";
inline constexpr char kCloseTag[] = "SNDDEN";
constexpr int kTagLength = 6;

constexpr uint8_t kKindControl = 0xFF;
constexpr uint8_t kKindIndex = 0xFE;
constexpr uint8_t kKindData = 0xFD;
constexpr uint8_t kBroadcastAddress = 0xFF;
constexpr uint8_t kAckByte = 0x60;

constexpr int kAckLength = 3;
constexpr int kSettingsReplyLength = 33;

// Frame lengths.
constexpr int kPowerLength = 17;
constexpr int kPauseLength = 18;
constexpr int kBorderLength = 22;
constexpr int kLightLength = 22;
constexpr int kTimerLength = 27;
constexpr int kProbeLength = 4;
constexpr int kReadSettingsLength = 5;
constexpr int kScreenSettingsLength = 47;
constexpr int kProgramIndexLength = 252;
constexpr int kDataBlockLength = 530;
constexpr int kBlockDataSize = 512;
constexpr int kEndOfProgramLength = 10;

// Reply waits (ms).
constexpr int kPowerWait = 300;
constexpr int kPauseWait = 300;
constexpr int kBorderWait = 1200;
constexpr int kLightWait = 2000;
constexpr int kTimerWait = 300;
constexpr int kUnitTestWait = 1200;
constexpr int kScreenSettingsWait = 1200;
constexpr int kCommTestWait = 1000;
constexpr int kReadSettingsWait = 1200;
constexpr int kDiscoveryWait = 1000;
constexpr int kProgramIndexWait = 1000;
constexpr int kEndOfProgramWait = 300;
// A data block whose number is a multiple of 8 gets the long wait.
int dataBlockWait(int block);

// Border modes.
constexpr uint8_t kBorderOn = 0x31;
constexpr uint8_t kBorderOff = 0x30;

// The layout every tagged frame shares: the opening tag, the kind, the
// address, the frame's own bytes from kBody on, the closing tag eight bytes
// before the end and two trailer bytes.
namespace taggedframe {
constexpr int kKind = 6;
constexpr int kAddress = 7;
constexpr int kBody = 8;
constexpr int closeTagAt(int frameLength)
{
    return frameLength - kTagLength - 2;
}
} // namespace taggedframe

// The control frames' own bytes.
namespace powerframe {
constexpr int kState = 8; // 1 on, 0 off
static_assert(kState + 1 == taggedframe::closeTagAt(kPowerLength));
} // namespace powerframe

namespace pauseframe {
constexpr int kState = 8; // 1 pause, 0 resume; sent twice
constexpr int kStateAgain = 9;
static_assert(kStateAgain + 1 == taggedframe::closeTagAt(kPauseLength));
} // namespace pauseframe

namespace borderframe {
constexpr int kMode = 8; // kBorderOn or kBorderOff
constexpr int kFill = 9; // five bytes 0xFE
constexpr int kFillLength = 5;
constexpr uint8_t kFillByte = 0xFE;
constexpr uint8_t kTrailer = 0xFE; // the last byte, where other control frames have 0xFF
static_assert(kFill + kFillLength == taggedframe::closeTagAt(kBorderLength));
} // namespace borderframe

namespace lightframe {
constexpr int kDayFrom = 8;    // hour, minute
constexpr int kNightFrom = 10; // hour, minute
constexpr int kDayLevel = 12;
constexpr int kNightLevel = 13;
static_assert(kNightLevel + 1 == taggedframe::closeTagAt(kLightLength));
} // namespace lightframe

namespace timerframe {
constexpr int kDate = 8;     // year mod 100, month, day
constexpr int kWeekday = 11; // Sunday 0
constexpr int kTime = 12;    // hour, minute, second
constexpr int kPowerOn = 15; // hour, minute
constexpr int kPowerOff = 17;
static_assert(kPowerOff + 2 == taggedframe::closeTagAt(kTimerLength));
} // namespace timerframe

// The 47-byte screen-settings frame. It goes to every card (0xFF at byte 7)
// and names the card it configures at byte 8; the card's settings reply is
// bytes kReplyStart.. of the frame as the card holds it.
namespace screenset {
constexpr int kAddress = 8;
constexpr int kBaudCode = 10; // speed / 1200
constexpr int kRefreshRate = 11;
constexpr int kWidth = 13; // screen width / 8
constexpr int kHeight = 14;
constexpr int kCardClass = 15; // sent as 0x02; the reply carries the card's class here
constexpr int kColourType = 17;
constexpr int kGreyLevel = 18;
constexpr int kUnitBoard = 21; // unit-board type + 1
constexpr int kDataLogic = 22;
constexpr int kOeLogic = 23;
constexpr int kScanCode = 24;
constexpr int kPowerOn = 25;  // hour, minute
constexpr int kPowerOff = 27; // hour, minute
constexpr int kDayLevel = 29;
constexpr int kNightLevel = 30;
constexpr int kDayFrom = 32;   // hour, minute
constexpr int kNightFrom = 34; // hour, minute
constexpr int kDiskMark = 36;  // 0xFF on the line, 0x30 in the USB-disk file
constexpr int kCloseTag = taggedframe::closeTagAt(kScreenSettingsLength);
constexpr int kReplyStart = 8; // reply byte i is frame byte 8 + i

// Bytes of the frame's body that always hold the same value.
constexpr std::array<std::pair<int, uint8_t>, 10> kFixedBytes = {{{9, 0x01},
                                                                  {12, 0xFF},
                                                                  {kCardClass, 0x02},
                                                                  {16, 0xFF},
                                                                  {19, 0xFF},
                                                                  {20, 0xFF},
                                                                  {31, 0xFF},
                                                                  {kDiskMark, 0xFF},
                                                                  {37, 0xFF},
                                                                  {38, 0xFF}}};
static_assert(kCloseTag == 39);
static_assert(kFixedBytes.back().first + 1 == kCloseTag, "the body runs up to the closing tag");
static_assert(kReplyStart + kSettingsReplyLength <= kScreenSettingsLength);
} // namespace screenset

// The 33-byte settings reply: frame offsets moved down by kReplyStart.
namespace settingsreply {
constexpr int at(int frameOffset)
{
    return frameOffset - screenset::kReplyStart;
}
constexpr int kAddress = at(screenset::kAddress);
constexpr int kRefreshRate = at(screenset::kRefreshRate);
constexpr int kWidth = at(screenset::kWidth);
constexpr int kHeight = at(screenset::kHeight);
constexpr int kCardClass = at(screenset::kCardClass);
constexpr int kColourType = at(screenset::kColourType);
constexpr int kGreyLevel = at(screenset::kGreyLevel);
constexpr int kUnitBoard = at(screenset::kUnitBoard);
constexpr int kDataLogic = at(screenset::kDataLogic);
constexpr int kOeLogic = at(screenset::kOeLogic);
constexpr int kPowerOn = at(screenset::kPowerOn);
constexpr int kPowerOff = at(screenset::kPowerOff);
constexpr int kDayLevel = at(screenset::kDayLevel);
constexpr int kNightLevel = at(screenset::kNightLevel);
constexpr int kDayFrom = at(screenset::kDayFrom);
constexpr int kNightFrom = at(screenset::kNightFrom);
static_assert(kAddress == 0 && kCardClass == 7);
static_assert(kNightFrom + 2 <= kSettingsReplyLength);
} // namespace settingsreply

bool isCardClassA(const QString& cardModel);
// The class letter of a card model as a sign list and the virtual card name
// it: 'A' for "A类卡", 'C' for "C类卡", 'B' for anything else (a card of
// unknown model is spoken to as the common B class).
char cardClassLetter(const QString& cardModel);

// Address rules. `address` is a card address 1..128, or kBroadcastAddress
// for every card on the line ("群发", "所有卡"). An A-class card takes its
// control frames on the broadcast address whatever its own.
uint8_t controlAddress(int address, const QString& cardModel);
uint8_t downloadAddress(int address);

// Control frames. Each is complete in itself; senders that share the frame
// buffer copy them into it (FrameBuffer::assemble).
QByteArray powerFrame(uint8_t address, uint8_t state);
QByteArray pauseFrame(uint8_t address, uint8_t state);
QByteArray borderFrame(uint8_t address, uint8_t mode);
QByteArray lightFrame(uint8_t address, uint8_t dayHour, uint8_t dayMinute, uint8_t nightHour,
                      uint8_t nightMinute, uint8_t dayLevel, uint8_t nightLevel);
// `now` is the computer's local date and time; the card sets its clock from it.
QByteArray timerFrame(uint8_t address, const QDateTime& now, uint8_t onHour, uint8_t onMinute,
                      uint8_t offHour, uint8_t offMinute);

// The address byte of the four-byte probes and of "SNDR".
constexpr int kProbeAddress = kProbeLength - 1;
constexpr int kReadSettingsAddress = kReadSettingsLength - 1;

// Unit-board test: "Tes" + test address, "Test" for every card or an A-class card.
QByteArray unitTestFrame(int address, const QString& cardModel);
// Communication test: "CON" + test address, "CONE" for every card or an A-class card.
QByteArray commTestProbe(int address, const QString& cardModel);
// Read-settings request: "SNDR" + card address, 0xFF for "所有卡".
QByteArray readSettingsRequest(int address);
// Discovery probe: "CON" 0x00.
QByteArray discoveryProbe();

// The 47-byte screen-settings frame: hardware from the screen record, the
// power times and brightness from the hardware settings copies.
QByteArray screenSettingsFrame(const ScreenRecord& screen, const HardwareSettings& hw);
// The unit-board scan code sent at byte 24.
uint8_t scanCode(int unitBoardType);

// A 3-byte acknowledgement as the card sends it.
QByteArray ackReply(uint8_t address);

// "53 4E 44 ..." for logs and the command-line tool.
QString hexBytes(const QByteArray& bytes);

} // namespace dotsign
