/*
 * Builds the serial protocol's control frames, short ASCII probes and acknowledgement as
 * standalone byte arrays, without touching the shared FrameBuffer or any other state, so the
 * builders can be called in any order. taggedFrame lays down the skeleton every tagged frame
 * shares (opening tag, kind, address, closing tag, two trailer bytes) in a zero-filled array, and
 * each builder then fills only its body offsets from frames.h. Any value wider than a byte is cut
 * to its low 8 bits by low8.
 */
#include "protocol/frames.h"

namespace dotsign {

namespace {

// Masks rather than clamps, so 300 (0x12C) travels as 0x2C, 44.
uint8_t low8(int value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

void put(QByteArray& f, int offset, uint8_t value)
{
    f[offset] = static_cast<char>(value);
}

void putTag(QByteArray& f, int offset, const char* tag)
{
    // Copies exactly kTagLength characters, never the string's terminating NUL, so the tag cannot
    // spill into the byte after it.
    for (int i = 0; i < kTagLength; ++i)
        f[offset + i] = tag[i];
}

// A tagged frame of `length` bytes: tags, kind, address and trailer in
// place, the frame's own bytes still zero.
QByteArray taggedFrame(int length, uint8_t kind, uint8_t address, uint8_t trailer1, uint8_t trailer2)
{
    QByteArray f(length, '\0');
    putTag(f, 0, kOpenTag);
    put(f, taggedframe::kKind, kind);
    put(f, taggedframe::kAddress, address);
    // closeTagAt(length) is length - 8, so in a 17-byte power frame the closing tag fills bytes
    // 9..14 and the trailers sit at 15 and 16.
    putTag(f, taggedframe::closeTagAt(length), kCloseTag);
    put(f, length - 2, trailer1);
    put(f, length - 1, trailer2);
    return f;
}

QByteArray controlFrame(int length, uint8_t address)
{
    return taggedFrame(length, kKindControl, address, 0xFF, 0xFF);
}

// Hour and minute in two consecutive bytes.
void putTime(QByteArray& f, int offset, uint8_t hour, uint8_t minute)
{
    put(f, offset, hour);
    put(f, offset + 1, minute);
}

} // namespace

int dataBlockWait(int block)
{
    // Block 0 counts as a multiple of 8 too, so blocks 0, 8 and 16 wait 1500 ms and blocks 1..7
    // wait 600 ms.
    return block % 8 == 0 ? 1500 : 600;
}

bool isCardClassA(const QString& cardModel)
{
    // An exact comparison, whereas cardClassLetter only looks at the first character of the model.
    return cardModel == QStringLiteral("A类卡");
}

char cardClassLetter(const QString& cardModel)
{
    // An empty model, or any model not starting with 'A' or 'C', falls through to 'B'.
    if (cardModel.startsWith(QLatin1Char('A')))
        return 'A';
    if (cardModel.startsWith(QLatin1Char('C')))
        return 'C';
    return 'B';
}

uint8_t controlAddress(int address, const QString& cardModel)
{
    // For other classes kEveryCard (0xFF) passes through low8 unchanged and stays the broadcast
    // address.
    return isCardClassA(cardModel) ? kBroadcastAddress : downloadAddress(address);
}

uint8_t downloadAddress(int address)
{
    return low8(address);
}

QByteArray powerFrame(uint8_t address, uint8_t state)
{
    QByteArray f = controlFrame(kPowerLength, address);
    put(f, powerframe::kState, state);
    return f;
}

QByteArray pauseFrame(uint8_t address, uint8_t state)
{
    QByteArray f = controlFrame(kPauseLength, address);
    put(f, pauseframe::kState, state);
    // The pause state is written to both body bytes, 8 and 9.
    put(f, pauseframe::kStateAgain, state);
    return f;
}

QByteArray borderFrame(uint8_t address, uint8_t mode)
{
    // Built with taggedFrame directly because its last trailer byte is 0xFE rather than the 0xFF
    // that controlFrame would put there.
    QByteArray f = taggedFrame(kBorderLength, kKindControl, address, 0xFF, borderframe::kTrailer);
    put(f, borderframe::kMode, mode);
    for (int i = 0; i < borderframe::kFillLength; ++i)
        put(f, borderframe::kFill + i, borderframe::kFillByte);
    return f;
}

QByteArray lightFrame(uint8_t address, uint8_t dayHour, uint8_t dayMinute, uint8_t nightHour,
                      uint8_t nightMinute, uint8_t dayLevel, uint8_t nightLevel)
{
    QByteArray f = controlFrame(kLightLength, address);
    putTime(f, lightframe::kDayFrom, dayHour, dayMinute);
    putTime(f, lightframe::kNightFrom, nightHour, nightMinute);
    put(f, lightframe::kDayLevel, dayLevel);
    put(f, lightframe::kNightLevel, nightLevel);
    return f;
}

QByteArray timerFrame(uint8_t address, const QDateTime& now, uint8_t onHour, uint8_t onMinute,
                      uint8_t offHour, uint8_t offMinute)
{
    const QDate d = now.date();
    const QTime t = now.time();
    QByteArray f = controlFrame(kTimerLength, address);
    put(f, timerframe::kDate, low8(d.year() % 100));
    put(f, timerframe::kDate + 1, low8(d.month()));
    put(f, timerframe::kDate + 2, low8(d.day()));
    // Qt counts Monday as 1 and Sunday as 7; the card counts Sunday as 0.
    put(f, timerframe::kWeekday, low8(d.dayOfWeek() % 7));
    put(f, timerframe::kTime, low8(t.hour()));
    put(f, timerframe::kTime + 1, low8(t.minute()));
    put(f, timerframe::kTime + 2, low8(t.second()));
    putTime(f, timerframe::kPowerOn, onHour, onMinute);
    putTime(f, timerframe::kPowerOff, offHour, offMinute);
    return f;
}

QByteArray unitTestFrame(int address, const QString& cardModel)
{
    QByteArray f("Tes");
    // Always four bytes: for address 5 the frame is 54 65 73 05.
    if (address == kBroadcastAddress || isCardClassA(cardModel))
        f.append('T');
    else
        f.append(static_cast<char>(low8(address)));
    return f;
}

QByteArray commTestProbe(int address, const QString& cardModel)
{
    // Same rule as unitTestFrame, but the broadcast form is a different fourth letter rather than
    // the address byte.
    if (address == kBroadcastAddress || isCardClassA(cardModel))
        return QByteArray("CONE");
    QByteArray f("CON");
    f.append(static_cast<char>(low8(address)));
    return f;
}

QByteArray readSettingsRequest(int address)
{
    QByteArray f("SNDR");
    f.append(static_cast<char>(low8(address)));
    return f;
}

QByteArray discoveryProbe()
{
    // The explicit length keeps the trailing NUL; a QByteArray built from the C string alone would
    // stop at it and hold only three bytes.
    return QByteArray("CON\0", kProbeLength);
}

uint8_t scanCode(int unitBoardType)
{
    // Types 1..3 give 0x04, type 4 gives 0x08, and every other value, negative ones included,
    // gives 0x10.
    switch (unitBoardType) {
    case 4:
        return 0x08;
    case 1:
    case 2:
    case 3:
        return 0x04;
    default:
        return 0x10; // type 0 drives a 1/16 scan
    }
}

QByteArray screenSettingsFrame(const ScreenRecord& s, const HardwareSettings& hw)
{
    using namespace screenset;
    QByteArray f = controlFrame(kScreenSettingsLength, kBroadcastAddress);
    // The fixed offsets never coincide with the variable fields written below, so this order loses
    // nothing.
    for (const auto& [offset, value] : kFixedBytes)
        put(f, offset, value);
    // An address above 128, such as 130 or 0xFF itself, becomes the broadcast address.
    put(f, kAddress, s.cardAddress <= 128 ? low8(s.cardAddress) : kBroadcastAddress);
    // 9600 bit/s gives code 8 and 4800 gives 4.
    put(f, kBaudCode, low8(s.baudRate / 1200));
    put(f, kRefreshRate, low8(s.refreshRate));
    // The width is sent in units of 8 columns and truncated: 128 gives 16, 100 gives 12.
    put(f, kWidth, low8(s.screenWidth / 8));
    put(f, kHeight, low8(s.screenHeight));
    put(f, kColourType, low8(s.colourType));
    put(f, kGreyLevel, low8(s.greyLevel));
    // Shifted by one, so type 0 is sent as 1.
    put(f, kUnitBoard, low8(s.unitBoardType + 1));
    put(f, kDataLogic, low8(s.dataLogic));
    put(f, kOeLogic, low8(s.oeLogic));
    put(f, kScanCode, scanCode(s.unitBoardType));
    putTime(f, kPowerOn, hw.powerOnHour, hw.powerOnMinute);
    putTime(f, kPowerOff, hw.powerOffHour, hw.powerOffMinute);
    put(f, kDayLevel, hw.dayBrightness);
    put(f, kNightLevel, hw.nightBrightness);
    putTime(f, kDayFrom, hw.dayBrightnessHour, hw.dayBrightnessMinute);
    putTime(f, kNightFrom, hw.nightBrightnessHour, hw.nightBrightnessMinute);
    return f;
}

QByteArray ackReply(uint8_t address)
{
    QByteArray f(kAckLength, '\0');
    put(f, 0, kAckByte);
    // The third byte stays zero.
    put(f, 1, address);
    return f;
}

QString hexBytes(const QByteArray& bytes)
{
    // Two bytes "SN" give "53 4E".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace dotsign
