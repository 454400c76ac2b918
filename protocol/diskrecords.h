#pragma once
// The records of the USB-disk download file ("zorva/zorva.kv"), which the
// sign loads from a removable disk instead of the serial line.
//
// The file has no line breaks. Records follow each other directly, each as
// upper-case hexadecimal text (two digits a byte) except the end marker of a
// program, which is 530 raw bytes (0xFC and 0x97) that a reader recognises by
// their not being hexadecimal digits:
//   header (4 bytes: address, program count, border 0x30/0x31, 0x30 + USB mode)
//   screen settings (47 bytes, only when the screen's USB mode is set)
//   per program: index (252) · data blocks (530 each, address always 0x01) · end marker

#include "project/records.h"
#include "protocol/framebuffer.h"

#include <QByteArray>

namespace dotsign {

namespace diskheader {
constexpr int kLength = 4;
constexpr int kAddress = 0;
constexpr int kProgramCount = 1;
constexpr int kBorder = 2;    // 0x30 off, 0x31 on
constexpr int kUsbMode = 3;   // 0x30 + the screen's USB mode
constexpr uint8_t kNo = 0x30; // '0'
constexpr uint8_t kYes = 0x31;
static_assert(kUsbMode + 1 == kLength);
} // namespace diskheader

// The data blocks of the file always carry this address.
constexpr uint8_t kDiskBlockAddress = 0x01;
// The screen-settings record is the frame with this at screenset::kDiskMark.
constexpr uint8_t kDiskSettingsMark = 0x30;

namespace endmarker {
constexpr int kLength = 530;
constexpr uint8_t kFill = 0xFC;
constexpr uint8_t kTail = 0x97;
constexpr int kTailStart = 265; // 265..529 hold kTail
constexpr int kProgram = 8;
constexpr int kCount = 9;
static_assert(kCount < kTailStart && kTailStart < kLength);
} // namespace endmarker

// A record as it appears in the file: upper-case hexadecimal digits.
QByteArray hexRecord(const QByteArray& bytes);

// The header, assembled in the shared frame buffer's first four bytes.
QByteArray usbHeader(FrameBuffer& buffer, const ScreenRecord& screen, int address, bool flowingBorder);
// The screen-settings record, assembled in the shared frame buffer.
QByteArray usbScreenSettings(FrameBuffer& buffer, const ScreenRecord& screen, const HardwareSettings& hw);
// The end marker after the data blocks of `program`, the last of which was `lastBlock`.
QByteArray usbEndMarker(int program, int lastBlock);

} // namespace dotsign
