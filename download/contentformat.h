#pragma once
// The binary form of a screen's content (screencontent.h), so a rendering can
// be stored beside the project or sent over a network and later downloaded to
// a card exactly as the original would be. docs/content-format.md describes
// it for other readers; the offsets below are the layout's truth.
//
// All numbers are little-endian. The content is: the header, the fault
// section when sending stops at a fault, then every program (its header, the
// fields its program index carries, its plane stream). The header's digest
// is the content's digest (ScreenContent::digest), checked on read against
// the frames the decoded content gives: bytes that do not give their digest
// are refused. A reader takes nothing on trust: every length is checked
// against what is left before it is used, so no input makes it allocate more
// than the input's own size.

#include "download/screencontent.h"
#include "project/records.h"
#include "protocol/frames.h"
#include "render/ledplanes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace dotsign {

namespace contentformat {

constexpr char kMagic[8] = {'D', 'S', 'C', 'O', 'N', 'T', '\r', '\n'};
constexpr uint16_t kVersion = 1;

// The header.
constexpr int kMagicAt = 0;         // 8 bytes
constexpr int kVersionAt = 8;       // uint16
constexpr int kHeaderLengthAt = 10; // uint16, kHeaderLength
constexpr int kTotalLengthAt = 12;  // uint32, every byte of the content
constexpr int kDigestAt = 16;       // 32 bytes: SHA-256
constexpr int kDigestLength = 32;
constexpr int kProgramCountAt = 48; // int32, the screen's program count
constexpr int kFirstWordAt = 52;    // int32
constexpr int kProgramsAt = 56;     // uint16, programs stored
constexpr int kFaultLengthAt = 58;  // uint16, the fault section's length; 0: no fault
constexpr int kReservedAt = 60;     // 4 bytes, zero
constexpr int kHeaderLength = 64;
static_assert(sizeof(kMagic) == kVersionAt - kMagicAt);
static_assert(kDigestAt + kDigestLength == kProgramCountAt);
static_assert(kReservedAt + 4 == kHeaderLength);

// The fault section: where sending stops after the programs.
constexpr int kFaultKindAt = 0;         // uint8: 0 last zone without height, 1 unreadable date or time,
                                        // 2 screen without size (the numbers the digest hashes)
constexpr int kFaultProgramAt = 1;      // uint8, 1-based
constexpr int kFaultNameLengthAt = 2;   // uint16, bytes of the program's name
constexpr int kFaultDetailLengthAt = 4; // uint16, bytes of the detail
constexpr int kFaultTextAt = 6;         // the name, then the detail, UTF-8
constexpr int kFaultFixedLength = kFaultTextAt;
constexpr int kMostFaultText = 32000; // bytes of the name and of the detail, each
static_assert(kFaultFixedLength + 2 * kMostFaultText <= 0xFFFF);

// A program's header.
constexpr int kNumberAt = 0;       // uint8, n: 1, 2, 3 ... in order
constexpr int kColoursAt = 1;      // uint8, 1 red, 2 red and green
constexpr int kFramesAt = 2;       // uint16, F
constexpr int kRowsAt = 4;         // uint16, R = screen height * F
constexpr int kBytesPerRowAt = 6;  // uint16, B
constexpr int kStreamLengthAt = 8; // uint32, R * B * colours
constexpr int kProgramHeaderLength = 12;
static_assert(kStreamLengthAt + 4 == kProgramHeaderLength);

// The program record's fields its index carries.
constexpr int kLayoutTemplateAt = 0; // int32
constexpr int kZoneCountAt = 4;      // int32
constexpr int kPlayModeAt = 8;       // int32
constexpr int kTimedPlayAt = 12;     // int32
constexpr int kVoiceGenderAt = 16;   // int32
constexpr int kStartDateAt = 20;     // year uint16, month uint8, day uint8
constexpr int kEndDateAt = 24;
constexpr int kWeekdaysAt = 28;   // 7 x int32, Monday first
constexpr int kSlotStartAt = 56;  // 5 x (hour, minute) uint8
constexpr int kSlotStopAt = 66;   // 5 x (hour, minute) uint8
constexpr int kSlotVolumeAt = 76; // 5 x int32
constexpr int kProgramFieldsLength = 96;
static_assert(kWeekdaysAt + 7 * 4 == kSlotStartAt);
static_assert(kSlotStopAt + 5 * 2 == kSlotVolumeAt);
static_assert(kSlotVolumeAt + 5 * 4 == kProgramFieldsLength);

// A zone slot's fields, for slots 1..4 one after the other: kZoneIntFields
// int32 values in the order of zoneIntFields() (contentformat.cpp), then the
// byte count of the clock's fixed text as the index carries it (its low 8
// bits; the card gets nothing else of that text) and 3 zero bytes.
constexpr int kZoneIntFields = 35;
constexpr int kFixedTextBytesAt = kZoneIntFields * 4; // uint8
constexpr int kZoneFieldsLength = kFixedTextBytesAt + 4;
static_assert(kZoneFieldsLength == 144);

constexpr int kIndexFieldsLength = kProgramFieldsLength + kZoneSlots * kZoneFieldsLength;
constexpr int kStreamAt = kProgramHeaderLength + kIndexFieldsLength;
static_assert(kStreamAt == 684);

// What a program can hold: the rows and columns of the planes.
constexpr int kMostRows = LedPlanes::kUsedRows;
constexpr int kMostBytesPerRow = LedPlanes::kUsedColumns / 8;
constexpr qint64 kMostStreamBytes = qint64(kMostRows) * kMostBytesPerRow * 2;
constexpr qint64 kMostLength =
    kHeaderLength + kFaultFixedLength + 2 * kMostFaultText + kMaxPrograms * (kStreamAt + kMostStreamBytes);
static_assert(kMostLength < 0xFFFFFFFFll, "the total length fits its uint32");

} // namespace contentformat

// The content's bytes, header first.
QByteArray encodeContent(const ScreenContent& content);

// Reads the bytes back; empty, with the operator's message in `error`, when
// they are not a content this version reads or do not give their digest.
// The records of the programs hold only the fields their indexes carry; a
// clock's fixed text is as many blanks as it has bytes.
std::optional<ScreenContent> decodeContent(const QByteArray& bytes, QString* error = nullptr);

} // namespace dotsign
