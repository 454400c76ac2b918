#pragma once
// One program whose index fields each hold a value of their own, and the 252
// bytes of its program index written byte by byte from the layout table in
// docs/protocol.md. The writer (protocol/) and the virtual card's reader
// (sim/) share one table of offsets; a field moved in that table moves in
// both, so a test that reads through it would still pass. These positions
// are typed from the documentation instead.

#include "project/projectstate.h"

#include <QByteArray>
#include <array>
#include <initializer_list>
#include <utility>

namespace dotsign::test {

// Program 2 of 2 (k = 1) at address 5 of a B-class card, four zones.
inline ProgramRecord documentedProgram()
{
    ProgramRecord p;
    p.layoutTemplate = 3;
    p.zoneCount = 4;
    p.playMode = 0x1234;
    p.timedPlay = 1;
    p.startDate = QStringLiteral("2009-05-05");
    p.endDate = QStringLiteral("2031-12-30");
    p.weekdays = {1, 0, 1, 0, 1, 1, 0};
    p.slotStart = {QStringLiteral("08:00:00"), QStringLiteral("09:15:00"), QStringLiteral("10:30:00"),
                   QStringLiteral("11:45:00"), QStringLiteral("23:59:00")};
    p.slotStop = {QStringLiteral("17:30:00"), QStringLiteral("18:05:00"), QStringLiteral("19:10:00"),
                  QStringLiteral("20:20:00"), QStringLiteral("21:40:00")};
    p.slotVolume = {0, 3, 5, 7, 10};
    p.voiceGender = 1;
    const std::array<int, 4> flag{1, 1, 0, 1}, type{1, 0, 2, 1}, x{8, 16, 24, 520}, y{5, 6, 7, 8},
        width{64, 72, 80, 88}, height{96, 104, 112, 120}, info{128, 136, 144, 152}, effect{1, 2, 13, 14},
        speed{3, 7, 20, 40}, stay{21, 22, 23, 24}, font{0, 1, 2, 3}, size{0, 1, 2, 5}, colour{1, 2, 3, 1},
        style{0, 1, 2, 3}, infoY{10, 11, 12, 13}, weekPos{20, 21, 22, 23}, timePos{16, 17, 18, 19},
        options{14, 126, 254, 2}, yearFormat{0, 1, 1, 0}, multiLine{0, 1, 0, 1}, clearFirst{1, 0, 1, 0};
    const std::array<QString, 4> fixed{QString(), QStringLiteral("今天"), QStringLiteral("AB"),
                                       QStringLiteral("日期时间")};
    for (int s = 1; s <= 4; ++s) {
        const auto i = static_cast<size_t>(s - 1);
        ZoneRecord& z = p.zone(s);
        z.zoneFlag = flag[i];
        z.zoneType = type[i];
        z.zoneX = x[i];
        z.zoneY = y[i];
        z.zoneWidth = width[i];
        z.zoneHeight = height[i];
        z.zoneInfoHeight = info[i];
        z.zoneEffect = effect[i];
        z.zoneSpeed = speed[i];
        z.zoneStay = stay[i];
        z.zoneFont = font[i];
        z.zoneFontSize = size[i];
        z.zoneColour = colour[i];
        z.clockStyle = style[i];
        z.zoneInfoY = infoY[i];
        z.clockWeekPos = weekPos[i];
        z.clockTimePos = timePos[i];
        z.clockOptions = options[i];
        z.clockYearFormat = yearFormat[i];
        z.clockMultiLine = multiLine[i];
        z.zoneClearFirst = clearFirst[i];
        z.clockFixedText = fixed[i];
    }
    p.zone(1).clockYearX = 258; // high byte 1, low byte 2
    p.zone(1).clockYearY = 1;
    p.zone(2).clockHourX = 300; // 0x012C
    p.zone(2).clockHourY = 9;
    p.zone(4).clockWeekX = 7;
    p.zone(4).clockWeekY = 3;
    return p;
}

// The index of documentedProgram() built in a fresh frame buffer (bytes
// 57..60, which the index never writes, are zero).
inline QByteArray documentedIndexBytes()
{
    QByteArray f(252, '\0');
    const auto put = [&f](int offset, std::initializer_list<int> values) {
        for (const int v : values)
            f[offset++] = static_cast<char>(v);
    };
    put(0, {0x53, 0x4E, 0x44, 0x44, 0x41, 0x54, 0xFE, 0x05}); // SNDDAT FE address
    put(8, {3});                                              // layout template
    put(9, {1, 1, 0, 1});                                     // zone flags, slots 1..4
    put(13, {1, 0, 2, 1});                                    // zone types
    put(17, {1, 2, 3, 65});                                   // x / 8
    put(21, {5, 6, 7, 8});                                    // y
    put(25, {8, 9, 10, 11});                                  // width / 8
    put(29, {12, 13, 14, 15});                                // height / 8
    put(33, {16, 17, 18, 19});                                // content height / 8
    put(44, {0x12});                                          // play mode, high byte
    put(45, {1, 2, 13, 14});                                  // effects
    put(49, {4, 8, 21, 41});                                  // speeds + 1 (B class)
    put(53, {21, 22, 23, 24});                                // stays
    put(61, {0x34, 1});                                       // play mode low byte, timed play
    put(63, {9, 5, 5, 31, 12, 30});                           // start and end dates
    put(69, {1, 0, 1, 0, 1, 1, 0});                           // Monday .. Sunday
    put(76, {8, 0, 9, 15, 10, 30, 11, 45, 23, 59});           // slot starts
    put(86, {17, 30, 18, 5, 19, 10, 20, 20, 21, 40});         // slot stops
    put(96, {0, 3, 5, 7, 10, 1});                             // volumes, voice
    put(102, {0, 4, 2, 8});                                   // fixed text bytes (GBK)
    put(106, {0, 1, 2, 3});                                   // fonts
    put(110, {0, 1, 2, 5});                                   // font sizes
    put(118, {1, 2, 3, 1});                                   // colours
    put(122, {0, 1, 2, 3});                                   // clock styles
    put(126, {10, 11, 12, 13});                               // content y
    put(130, {20, 21, 22, 23});                               // week positions
    put(134, {16, 17, 18, 19});                               // time positions
    put(138, {14, 126, 254, 2});                              // clock options
    put(142, {0, 1, 1, 0});                                   // year formats
    put(146, {0, 1, 0, 1});                                   // multi-line
    put(150, {4, 4, 2, 0, 4, 1});                   // zones twice, programs, first word, clock slot, k
    put(156, {1, 0, 1, 0});                         // clear first
    put(160, {1}), put(164, {2}), put(168, {1});    // year of slot 1: X high, X low, Y
    put(197, {1}), put(201, {0x2C}), put(205, {9}); // hour of slot 2
    put(239, {7}), put(243, {3});                   // weekday of slot 4 (X high 0)
    put(244, {0x53, 0x4E, 0x44, 0x44, 0x45, 0x4E, 0xFE, 0x01}); // SNDDEN FE 01
    return f;
}

} // namespace dotsign::test
