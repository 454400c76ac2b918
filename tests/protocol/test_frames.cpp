// Control frames byte by byte.

#include "protocol/frames.h"

#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// fromHex skips the spaces, so the expected bytes can be written in spaced groups.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The two card models whose rules differ in the cases below.
const QString kA = QStringLiteral("A类卡");
const QString kB = QStringLiteral("B类卡");

struct FrameCase
{
    const char* name;
    QByteArray frame;
    const char* expected;
};

} // namespace

// hexBytes renders a frame as uppercase hex pairs separated by single spaces, which is how each
// expected string is written.
TEST(Frames, ControlFramesByteForByte)
{
    // On an A card the control frames send 0xFF where a B card sends its address 1, and the unit
    // and comm tests end in a fixed byte instead of the address, as does a broadcast.
    const FrameCase cases[] = {
        {"power on, B card", powerFrame(controlAddress(1, kB), 1),
         "53 4E 44 44 41 54 FF 01 01 53 4E 44 44 45 4E FF FF"},
        {"power on, A card", powerFrame(controlAddress(1, kA), 1),
         "53 4E 44 44 41 54 FF FF 01 53 4E 44 44 45 4E FF FF"},
        {"power off", powerFrame(1, 0), "53 4E 44 44 41 54 FF 01 00 53 4E 44 44 45 4E FF FF"},
        {"pause", pauseFrame(1, 1), "53 4E 44 44 41 54 FF 01 01 01 53 4E 44 44 45 4E FF FF"},
        {"resume", pauseFrame(1, 0), "53 4E 44 44 41 54 FF 01 00 00 53 4E 44 44 45 4E FF FF"},
        {"border on", borderFrame(1, kBorderOn),
         "53 4E 44 44 41 54 FF 01 31 FE FE FE FE FE 53 4E 44 44 45 4E FF FE"},
        {"border off", borderFrame(1, kBorderOff),
         "53 4E 44 44 41 54 FF 01 30 FE FE FE FE FE 53 4E 44 44 45 4E FF FE"},
        {"brightness", lightFrame(1, 7, 30, 19, 0, 200, 1),
         "53 4E 44 44 41 54 FF 01 07 1E 13 00 C8 01 53 4E 44 44 45 4E FF FF"},
        {"unit test, B card", unitTestFrame(1, kB), "54 65 73 01"},
        {"unit test, A card", unitTestFrame(1, kA), "54 65 73 54"},
        {"unit test, all cards", unitTestFrame(kBroadcastAddress, kB), "54 65 73 54"},
        {"comm test, B card", commTestProbe(5, kB), "43 4F 4E 05"},
        {"comm test, A card", commTestProbe(1, kA), "43 4F 4E 45"},
        {"read settings", readSettingsRequest(1), "53 4E 44 52 01"},
        {"read settings, all cards", readSettingsRequest(kBroadcastAddress), "53 4E 44 52 FF"},
        {"discovery", discoveryProbe(), "43 4F 4E 00"},
        {"acknowledgement", ackReply(1), "60 01 00"},
    };
    for (const FrameCase& c : cases)
        EXPECT_EQ(hexBytes(c.frame), QString::fromLatin1(c.expected)) << c.name;
}

TEST(Frames, ClockFrameCarriesDateWeekdayTimeAndTimer)
{
    // Sunday 10 May 2009, 08:06:01; power on 07:00, off 22:30.
    const QDateTime at(QDate(2009, 5, 10), QTime(8, 6, 1));
    const QByteArray f = timerFrame(1, at, 7, 0, 22, 30);
    // The head is 8 bytes, the data 11 and the tail 8, so kTimerLength is 27.
    ASSERT_EQ(f.size(), kTimerLength);
    // The data bytes trace the time given: year 2009 is sent as 09, May as 05, the 10th as 0A,
    // Sunday as 00, then 08 06 01, followed by on 07 00 and off 22:30 as 16 1E.
    EXPECT_EQ(f.mid(8, 11), hex("09 05 0A 00 08 06 01 07 00 16 1E"));
    EXPECT_EQ(f.left(8), hex("53 4E 44 44 41 54 FF 01"));
    EXPECT_EQ(f.mid(19), hex("53 4E 44 44 45 4E FF FF"));
    // Saturday is 6, the year 2100 is sent as 0.
    EXPECT_EQ(timerFrame(1, QDateTime(QDate(2100, 1, 2), QTime(0, 0)), 0, 0, 0, 0).mid(8, 4),
              hex("00 01 02 06"));
}

TEST(Frames, ScreenSettingsFrame)
{
    ScreenRecord s;
    s.screenWidth = 128;
    s.screenHeight = 32;
    s.colourType = 0;
    s.baudRate = 9600;
    s.refreshRate = 100;
    s.unitBoardType = 0;
    s.cardAddress = 1;
    s.dataLogic = 1;
    s.oeLogic = 1;
    HardwareSettings hw;
    hw.powerOnHour = 7;
    hw.powerOnMinute = 15;
    hw.powerOffHour = 22;
    hw.powerOffMinute = 30;
    hw.dayBrightness = 200;
    hw.nightBrightness = 20;
    hw.dayBrightnessHour = 6;
    hw.dayBrightnessMinute = 5;
    hw.nightBrightnessHour = 19;
    hw.nightBrightnessMinute = 45;

    // The frame is 8 + 17 + 14 + 8 bytes, 47 in all.
    const QByteArray f = screenSettingsFrame(s, hw);
    ASSERT_EQ(f.size(), kScreenSettingsLength);
    EXPECT_EQ(f.left(8), hex("53 4E 44 44 41 54 FF FF"));
    EXPECT_EQ(f.mid(8, 17), hex("01 01 08 64 FF 10 20 02 FF 00 00 FF FF 01 01 01 10"));
    // These bytes are the power times 7:15 and 22:30, the brightness levels 200 and 20, one FF,
    // then the day and night times 6:05 and 19:45, each sent as its plain value.
    EXPECT_EQ(f.mid(25, 14), hex("07 0F 16 1E C8 14 FF 06 05 13 2D FF FF FF"));
    EXPECT_EQ(f.mid(39), hex("53 4E 44 44 45 4E FF FF"));

    // Address 129 is sent as 0xFF, while 128 is sent unchanged.
    s.cardAddress = 129; // "所有卡"
    EXPECT_EQ(static_cast<uint8_t>(screenSettingsFrame(s, hw).at(8)), 0xFF);
    s.cardAddress = 128;
    EXPECT_EQ(static_cast<uint8_t>(screenSettingsFrame(s, hw).at(8)), 128);
}

TEST(Frames, SettingsFrameSpeedAndScanBytes)
{
    // The speed code at byte 10 is the baud rate divided by 1200, for example 115200 / 1200 = 96.
    const std::pair<int, int> speeds[] = {{4800, 4},   {9600, 8},   {19200, 16},
                                          {38400, 32}, {57600, 48}, {115200, 96}};
    for (const auto& [baud, code] : speeds) {
        ScreenRecord s;
        s.baudRate = baud;
        EXPECT_EQ(static_cast<uint8_t>(screenSettingsFrame(s, {}).at(10)), code) << baud;
    }
    // Byte 24 is 0x10 for unit board types 0 and 5, 0x04 for types 1 to 3 and 0x08 for type 4, and
    // byte 21 is the type plus 1.
    const std::pair<int, int> scans[] = {{0, 0x10}, {1, 0x04}, {2, 0x04}, {3, 0x04}, {4, 0x08}, {5, 0x10}};
    for (const auto& [type, code] : scans) {
        ScreenRecord s;
        s.unitBoardType = type;
        const QByteArray f = screenSettingsFrame(s, {});
        EXPECT_EQ(static_cast<uint8_t>(f.at(24)), code) << "unit board " << type;
        EXPECT_EQ(static_cast<uint8_t>(f.at(21)), type + 1) << "unit board " << type;
    }
}

TEST(Frames, AddressRules)
{
    struct Case
    {
        int address;
        QString model;
        int control;
        int download;
    };
    // Only an A card changes the control address, to 0xFF; the download address never depends on
    // the model.
    const Case cases[] = {
        {1, kB, 0x01, 0x01},   {1, kA, 0xFF, 0x01},    {1, QStringLiteral("C类卡"), 0x01, 0x01},
        {128, kB, 0x80, 0x80}, {0xFF, kB, 0xFF, 0xFF}, {0xFF, kA, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controlAddress(c.address, c.model), c.control) << c.address << c.model.toStdString();
        EXPECT_EQ(downloadAddress(c.address), c.download) << c.address;
    }
}

TEST(Frames, DataBlockWaitIsLongForEveryEighthBlock)
{
    // Blocks 8 and 16 wait 1500 while blocks 2 and 17 wait 600.
    EXPECT_EQ(dataBlockWait(16), 1500);
    EXPECT_EQ(dataBlockWait(8), 1500);
    EXPECT_EQ(dataBlockWait(17), 600);
    EXPECT_EQ(dataBlockWait(2), 600);
}
