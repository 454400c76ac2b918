/*
 * Assembles the program download in the shared FrameBuffer: the 252-byte program index, the
 * 530-byte data blocks and the 10-byte end-of-program frame. Each writer sets only the bytes its
 * layout assigns and returns a copy of the buffer's first N bytes, so anything it skips still
 * holds what earlier frames left there. The calls therefore come in pairs: setDataBlock fills a
 * block's body before dataBlockFrame adds head and tail, and setFinalCount sets the program and
 * count bytes before endOfProgramFrame writes the marker and address. The index parses the
 * schedule texts first and writes nothing when they fail.
 */
#include "protocol/programframes.h"

#include "project/gbk.h"
#include "project/scheduletext.h"

namespace dotsign {

namespace {

uint8_t low8(int value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

void writeTag(FrameBuffer& b, int offset, const char* tag)
{
    for (int i = 0; i < kTagLength; ++i)
        b.set(offset + i, static_cast<uint8_t>(tag[i]));
}

void writeHead(FrameBuffer& b, uint8_t kind, uint8_t address)
{
    writeTag(b, 0, kOpenTag);
    b.set(taggedframe::kKind, kind);
    b.set(taggedframe::kAddress, address);
}

// The closing tag, the kind again and the trailer byte.
void writeTail(FrameBuffer& b, int closeTagAt, uint8_t kind, uint8_t trailer)
{
    writeTag(b, closeTagAt, kCloseTag);
    b.set(closeTagAt + kTagLength, kind);
    b.set(closeTagAt + kTagLength + 1, trailer);
}

struct ProgramTimes
{
    QDate start;
    QDate end;
    std::array<QTime, 5> slotStart;
    std::array<QTime, 5> slotStop;
};

// Parses every date and time before the index frame writes a single byte, so bad text leaves the
// buffer unchanged; the error names the field one-based, with its text quoted, for instance
// slotStart 3 for i = 2.
std::optional<ProgramTimes> parseTimes(const ProgramRecord& p, QString* error)
{
    auto bad = [error](const QString& what, const QString& text) {
        if (error)
            *error = QStringLiteral("%1 \"%2\"").arg(what, text);
        return std::nullopt;
    };
    ProgramTimes t;
    const auto start = parseScheduleDate(p.startDate);
    if (!start)
        return bad(QStringLiteral("startDate"), p.startDate);
    const auto end = parseScheduleDate(p.endDate);
    if (!end)
        return bad(QStringLiteral("endDate"), p.endDate);
    t.start = *start;
    t.end = *end;
    // Each of the five play slots needs both a start and a stop time; the first one that fails
    // ends the parse.
    for (size_t i = 0; i < 5; ++i) {
        const auto a = parseScheduleTime(p.slotStart[i]);
        if (!a)
            return bad(QStringLiteral("slotStart %1").arg(i + 1), p.slotStart[i]);
        const auto b = parseScheduleTime(p.slotStop[i]);
        if (!b)
            return bad(QStringLiteral("slotStop %1").arg(i + 1), p.slotStop[i]);
        t.slotStart[i] = *a;
        t.slotStop[i] = *b;
    }
    return t;
}

// Four consecutive bytes, one per zone slot 1..4.
template <typename Fn> void writeSlots(FrameBuffer& b, const ProgramRecord& p, int offset, Fn value)
{
    // Zone slot s goes to offset + s - 1, its value cut to the low 8 bits.
    for (int s = 1; s <= kZoneSlots; ++s)
        b.set(offset + s - 1, low8(value(p.zone(s))));
}

void writeZoneFields(FrameBuffer& b, const ProgramRecord& p, bool classA)
{
    using namespace indexframe;
    writeSlots(b, p, kZoneFlag, [](const ZoneRecord& z) { return z.zoneFlag; });
    writeSlots(b, p, kZoneType, [](const ZoneRecord& z) { return z.zoneType; });
    // Horizontal position, width, height and info height travel in units of 8 pixels (zoneX 64
    // gives 8), while zoneY goes as it stands.
    writeSlots(b, p, kZoneX, [](const ZoneRecord& z) { return z.zoneX / 8; });
    writeSlots(b, p, kZoneY, [](const ZoneRecord& z) { return z.zoneY; });
    writeSlots(b, p, kZoneWidth, [](const ZoneRecord& z) { return z.zoneWidth / 8; });
    writeSlots(b, p, kZoneHeight, [](const ZoneRecord& z) { return z.zoneHeight / 8; });
    writeSlots(b, p, kZoneInfoHeight, [](const ZoneRecord& z) { return z.zoneInfoHeight / 8; });
    // Cleared on every call because the shared buffer would otherwise still hold these bytes from
    // an earlier frame.
    for (int i = 0; i < kZeroedLength; ++i)
        b.set(kZeroed + i, 0);
    // playMode is split across two separate bytes: 300 gives 1 here and 44 at kPlayModeLow.
    b.set(kPlayModeHigh, low8(p.playMode / 256));
    writeSlots(b, p, kEffect, [](const ZoneRecord& z) { return z.zoneEffect; });
    // B and C cards count speeds from 1 where A cards count from 0.
    writeSlots(b, p, kSpeed,
               [classA](const ZoneRecord& z) { return classA ? z.zoneSpeed : z.zoneSpeed + 1; });
    writeSlots(b, p, kStay, [](const ZoneRecord& z) { return z.zoneStay; });
    b.set(kPlayModeLow, low8(p.playMode % 256));
    b.set(kTimedPlay, low8(p.timedPlay));
}

void writeSchedule(FrameBuffer& b, const ProgramRecord& p, const ProgramTimes& t)
{
    using namespace indexframe;
    const auto date = [&b](int offset, const QDate& d) {
        b.set(offset, low8(d.year() % 100));
        b.set(offset + 1, low8(d.month()));
        b.set(offset + 2, low8(d.day()));
    };
    date(kStartDate, t.start);
    date(kEndDate, t.end);
    for (int i = 0; i < 7; ++i)
        b.set(kWeekdays + i, low8(p.weekdays[static_cast<size_t>(i)]));
    for (size_t i = 0; i < 5; ++i) {
        // Slot i's hour and minute sit at 2i and 2i + 1 from each base, so the third slot (i = 2)
        // uses offsets +4 and +5.
        const int o = static_cast<int>(i) * 2;
        b.set(kSlotStart + o, low8(t.slotStart[i].hour()));
        b.set(kSlotStart + o + 1, low8(t.slotStart[i].minute()));
        b.set(kSlotStop + o, low8(t.slotStop[i].hour()));
        b.set(kSlotStop + o + 1, low8(t.slotStop[i].minute()));
        b.set(kSlotVolume + static_cast<int>(i), low8(p.slotVolume[i]));
    }
    b.set(kVoiceGender, low8(p.voiceGender));
}

void writeClockFields(FrameBuffer& b, const ProgramRecord& p)
{
    using namespace indexframe;
    // The length is the GBK byte count, so two Chinese characters count 4; lengths above 255 keep
    // only their low 8 bits.
    writeSlots(b, p, kFixedTextLength,
               [](const ZoneRecord& z) { return int(toGbk(z.clockFixedText).size()); });
    writeSlots(b, p, kFont, [](const ZoneRecord& z) { return z.zoneFont; });
    writeSlots(b, p, kFontSize, [](const ZoneRecord& z) { return z.zoneFontSize; });
    for (int i = 0; i < kZeroedTooLength; ++i)
        b.set(kZeroedToo + i, 0);
    writeSlots(b, p, kColour, [](const ZoneRecord& z) { return z.zoneColour; });
    writeSlots(b, p, kClockStyle, [](const ZoneRecord& z) { return z.clockStyle; });
    writeSlots(b, p, kInfoY, [](const ZoneRecord& z) { return z.zoneInfoY; });
    writeSlots(b, p, kClockWeekPos, [](const ZoneRecord& z) { return z.clockWeekPos; });
    writeSlots(b, p, kClockTimePos, [](const ZoneRecord& z) { return z.clockTimePos; });
    writeSlots(b, p, kClockOptions, [](const ZoneRecord& z) { return z.clockOptions; });
    writeSlots(b, p, kClockYearFormat, [](const ZoneRecord& z) { return z.clockYearFormat; });
    writeSlots(b, p, kClockMultiLine, [](const ZoneRecord& z) { return z.clockMultiLine; });
}

void writeClockPositions(FrameBuffer& b, const ProgramRecord& p)
{
    using Pos = std::pair<int, int>;
    for (int s = 1; s <= kZoneSlots; ++s) {
        const ZoneRecord& z = p.zone(s);
        const std::array<Pos, 7> elements = {
            Pos{z.clockYearX, z.clockYearY},     Pos{z.clockMonthX, z.clockMonthY},
            Pos{z.clockDayX, z.clockDayY},       Pos{z.clockHourX, z.clockHourY},
            Pos{z.clockMinuteX, z.clockMinuteY}, Pos{z.clockSecondX, z.clockSecondY},
            Pos{z.clockWeekX, z.clockWeekY}};
        for (int e = 0; e < 7; ++e) {
            // Each of the seven elements takes 12 bytes: four for the high X bytes of slots 1..4,
            // four for the low X bytes, four for Y. The hour (e = 3) of slot 2 lands at
            // kClockPositions + 37; an X of 300 splits into 1 and 44.
            const int at = indexframe::kClockPositions + 12 * e + (s - 1);
            const Pos& pos = elements[static_cast<size_t>(e)];
            b.set(at, low8(pos.first / 256));
            b.set(at + 4, low8(pos.first % 256));
            b.set(at + 8, low8(pos.second));
        }
    }
}

void writeCounts(FrameBuffer& b, const ProgramRecord& p, const IndexSettings& settings)
{
    using namespace indexframe;
    b.set(kZoneCount, low8(p.zoneCount));
    // The zone count is written twice, in two adjacent bytes.
    b.set(kZoneCount + 1, low8(p.zoneCount));
    b.set(kProgramCount, low8(settings.programCount));
    b.set(kFirstWord, low8(settings.firstWord));
    // Ends as the highest slot whose zone is a clock, or 0 when none is: clocks in slots 1 and 3
    // give 3.
    int lastClock = 0;
    for (int s = 1; s <= kZoneSlots; ++s)
        if (p.zone(s).zoneType == ZoneClock)
            lastClock = s;
    b.set(kLastClockSlot, low8(lastClock));
    b.set(kProgramIndex, low8(settings.k));
    writeSlots(b, p, kClearFirst, [](const ZoneRecord& z) { return z.zoneClearFirst; });
}

} // namespace

std::optional<QByteArray> programIndexFrame(FrameBuffer& b, const ProgramRecord& p,
                                            const IndexSettings& settings, QString* error)
{
    // Parsed before writeHead so that a failure returns with the buffer untouched.
    const auto times = parseTimes(p, error);
    if (!times)
        return std::nullopt;
    writeHead(b, kKindIndex, settings.address);
    b.set(indexframe::kTemplate, low8(p.layoutTemplate));
    writeZoneFields(b, p, settings.classA);
    writeSchedule(b, p, *times);
    writeClockFields(b, p);
    writeCounts(b, p, settings);
    writeClockPositions(b, p);
    writeTail(b, indexframe::kCloseTag, kKindIndex, indexframe::kTrailer);
    // The copy includes whatever the writers above skipped, such as bytes 57..60 left from the
    // last data block.
    return b.bytes(kProgramIndexLength);
}

std::optional<QByteArray> programIndexFrame(FrameBuffer& b, const ScreenRecord& screen, int k,
                                            uint8_t address, QString* error)
{
    // k is zero-based while ScreenRecord::program counts from 1, and the error reports the
    // one-based number.
    if (k < 0 || k >= kProgramSlots) {
        if (error)
            *error = QStringLiteral("program %1").arg(k + 1);
        return std::nullopt;
    }
    const IndexSettings settings{k, screen.programCount, screen.firstWord, address,
                                 isCardClassA(screen.cardModel)};
    return programIndexFrame(b, screen.program(k + 1), settings, error);
}

void setDataBlock(FrameBuffer& b, int program, int block, const QByteArray& data)
{
    b.set(datablock::kProgram, low8(program));
    b.set(datablock::kBlock, low8(block));
    // Data shorter than 512 bytes is padded with zeros; anything past 512 bytes is ignored.
    for (int d = 0; d < kBlockDataSize; ++d)
        b.set(datablock::kData + d, d < data.size() ? static_cast<uint8_t>(data.at(d)) : 0);
}

QByteArray dataBlockFrame(FrameBuffer& b, uint8_t address)
{
    writeHead(b, kKindData, address);
    // Only head and tail are written here; the body must already have been set by setDataBlock for
    // this block.
    writeTail(b, datablock::kCloseTag, kKindData, datablock::kTrailer);
    return b.bytes(kDataBlockLength);
}

void setFinalCount(FrameBuffer& b, int program, int lastBlock)
{
    b.set(endframe::kProgram, low8(program));
    b.set(endframe::kCount, low8(finalBlockCount(lastBlock)));
}

QByteArray endOfProgramFrame(FrameBuffer& b, uint8_t address)
{
    // Overwrites only the marker run and the address; the program and count bytes come from
    // setFinalCount.
    for (size_t i = 0; i < endframe::kMarker.size(); ++i)
        b.set(static_cast<int>(i), endframe::kMarker[i]);
    b.set(endframe::kAddress, address);
    return b.bytes(kEndOfProgramLength);
}

int finalBlockCount(int lastBlock)
{
    // A last block that is a multiple of 8 is sent as it is; any other is sent one higher: 8 gives
    // 8, 5 gives 6, 0 gives 0.
    return lastBlock % 8 == 0 ? lastBlock : lastBlock + 1;
}

} // namespace dotsign
