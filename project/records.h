#pragma once
// The records of a project: one display screen with up to 16 programs of up
// to four zones each, and the hardware settings a screen shares with the
// current settings. Plain values, known to everything from the frames to the
// windows; the document that holds them is project/projectdocument.h.
//
// Texts are held as QString; they become GBK bytes only at the edges (files,
// layout byte counts, frames). A zone's text keeps CR LF line breaks exactly
// as its text file holds them.

#include <QString>
#include <array>
#include <cstdint>

namespace dotsign {

constexpr int kMaxPrograms = 16;  // the add-program limit
constexpr int kProgramSlots = 17; // programs are numbered 1..17; slot 17 is never filled
constexpr int kZoneSlots = 4;     // 1 top "上", 2 left "左", 3 right "右", 4 bottom "下"

enum ZoneType { ZoneText = 0, ZoneClock = 1, ZoneDocument = 2 };

// A text zone fed by a data file instead of its stored text (see
// project/databinding.h). Unbound while `file` is empty.
struct DataBinding
{
    QString file;         // the data file; a relative path is taken from the project folder
    QString field;        // a JSON key (a.b.c) or a CSV column or row name; empty: the whole text
    QString templateText; // "今日金价 {gold} 元/克"; empty: the value alone
    bool isBound() const { return !file.isEmpty(); }
};

// One zone slot of a program. In the project file these are parallel arrays of
// four; here each slot is a record of its own.
struct ZoneRecord
{
    int zoneFlag = 0;
    int zoneType = ZoneText;
    int zoneX = 0;
    int zoneY = 0;
    int zoneHeight = 0;
    int zoneInfoHeight = 0; // rendered content height; 0 means zoneHeight applies
    int zonePlainText = 0;  // text: "单行处理"
    int zoneWidth = 0;
    QString zoneFile;
    int zoneEffect = 1; // 1..14
    int zoneSpeed = 3;  // 1 fastest .. 40 slowest
    int zoneStay = 4;   // pause between pages
    int zoneClearFirst = 1;
    QString zoneText; // text zones: the text, CR LF line breaks; kept in its own file
    QString clockFixedText;
    int zoneFont = 0;       // text: index into the font list; clock: 0 "宋体", else "黑体"
    int zoneFontSize = 1;   // text: index into the LED size list; clock: 0 = 12, 1 = 16, 2 = 32
    int zoneBackColour = 0; // clock: 1 red, 2 green, 3 yellow, 4 black
    int zoneColour = 1;     // 1 red, 2 green, 3 yellow
    int clockStyle = 0;
    int zoneInfoX = 0;
    int zoneInfoY = 0;
    int zoneInfoSpacing = 0;
    int clockYearX = 0, clockYearY = 0;
    int clockMonthX = 0, clockMonthY = 0;
    int clockDayX = 0, clockDayY = 0;
    int clockHourX = 0, clockHourY = 0;
    int clockMinuteX = 0, clockMinuteY = 0;
    int clockSecondX = 0, clockSecondY = 0;
    int clockWeekX = 0, clockWeekY = 0;
    int clockWeekPos = 0;
    int clockTimePos = 16;
    int clockOptions = 14;
    int clockYearFormat = 0; // text zones keep the couplet switch "对联效果" here
    int clockMultiLine = 0;
    DataBinding binding;      // text zones: the data the zone shows instead of zoneText
    bool webEditable = false; // text zones: the sign service's page may change zoneText
};

// One program (节目).
struct ProgramRecord
{
    uint8_t programId = 0;
    QString programName;
    int zoneCount = 1;
    int layoutTemplate = 1;                         // 1..4
    std::array<ZoneRecord, kZoneSlots + 1> zones{}; // slots 1..4; index 0 unused

    int playMode = 0; // 0 in sequence; > 0 play for that many seconds
    int timedPlay = 0;
    QString startDate; // "2009-05-05"
    QString endDate;
    std::array<int, 7> weekdays{};    // Monday..Sunday
    std::array<QString, 5> slotStart; // "17:30:00"
    std::array<QString, 5> slotStop;
    std::array<int, 5> slotVolume{}; // 0..10
    int voiceGender = 0;

    ZoneRecord& zone(int slot) { return zones.at(static_cast<size_t>(slot)); }
    const ZoneRecord& zone(int slot) const { return zones.at(static_cast<size_t>(slot)); }
};

// The hardware and link settings of a screen: the fields that the screen
// record and the current hardware settings both hold. Copies between the two
// take the group as a whole (copyScreenToHardwareSettings leaves three of
// them, see there).
struct ScreenHardware
{
    int screenWidth = 0;
    int screenHeight = 0;
    int colourType = 0; // 0 single, 1 dual, 2 full
    int greyLevel = 0;
    int refreshRate = 0;
    int dataLogic = 0;
    int oeLogic = 0;
    int cardAddress = 0;
    int usbDiskMode = 0;
    QString powerOnText;
    QString userName;
    QString password;
    QString cardModel; // "A类卡", "B类卡", "C类卡"
    int colourThreshold = 0;
    int linkType = 0; // 0 serial, 1 TCP, 2 GSM, 3 GPRS/GSM
    int unitBoardType = 0;
    uint8_t powerOnHour = 0, powerOnMinute = 0;
    uint8_t powerOffHour = 0, powerOffMinute = 0;
    uint8_t dayBrightnessHour = 0, dayBrightnessMinute = 0;
    uint8_t nightBrightnessHour = 0, nightBrightnessMinute = 0;
    uint8_t dayBrightness = 0, nightBrightness = 0;
};

// One display screen.
struct ScreenRecord : ScreenHardware
{
    int32_t firstWord = 0; // never set; its low byte travels in the program index frame
    QString projectPath;
    QString screenName;
    int programCount = 0;
    int maxPrograms = 16;
    QString serialPort;
    int baudRate = 0;
    // The sign behind a serial device server on the network, used when
    // linkType is 1 ("TCP通讯") and a host is given: the server's host and TCP
    // port, and how it is spoken to, "tcp" (the frame bytes as they are) or
    // "rfc2217" (telnet with COM-port control, which also sets the server's
    // line speed). Empty until the operator gives an address.
    QString networkHost;
    int networkPort = 0;
    QString networkProtocol;
    // Network addresses the display search probes after the serial ports,
    // separated by blanks.
    QString searchAddresses;
    int storageSize = 0;
    int storageUsed = 0;
    std::array<ProgramRecord, kProgramSlots + 1> programs{}; // 1..17; index 0 unused

    ProgramRecord& program(int n) { return programs.at(static_cast<size_t>(n)); }
    const ProgramRecord& program(int n) const { return programs.at(static_cast<size_t>(n)); }
};

// The current hardware and link settings (one value per screen field). At
// start-up the power times are 07:00 and 07:00, day brightness 10 from 07:00
// and night brightness 10 from 20:00; everything else is zero or empty.
struct HardwareSettings : ScreenHardware
{
    HardwareSettings()
    {
        powerOnHour = 7;
        powerOffHour = 7;
        dayBrightnessHour = 7;
        nightBrightnessHour = 20;
        dayBrightness = 10;
        nightBrightness = 10;
    }
};

} // namespace dotsign
