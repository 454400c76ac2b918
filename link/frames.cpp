/*
 * Builds the byte frames sent to the card and the addresses they carry. Tagged frames start with
 * the open tag, a kind byte and an address byte, carry a fixed run of payload bytes, and end with
 * the close tag and two trailer bytes. The short probes ("Tes", "CON", "SNDR") carry no tags.
 * Addresses are a 0-based index plus one, or kBroadcastAddress for the broadcast index and, for
 * control and test frames, for class A cards.
 */
#include "link/frames.h"

namespace dotsign {

namespace {

// Keeps only the low 8 bits, so 257 gives 0x01.
uint8_t low8(int value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// SNDDAT, kind, address: the first eight bytes of every tagged frame.
QByteArray openFrame(uint8_t kind, uint8_t address)
{
    QByteArray f(kOpenTag, kTagLength);
    f.append(static_cast<char>(kind));
    f.append(static_cast<char>(address));
    return f;
}

// Most frames close with 0xFF 0xFF; the border frame uses 0xFF 0xFE.
void closeFrame(QByteArray& f, uint8_t trailer1, uint8_t trailer2)
{
    f.append(kCloseTag, kTagLength);
    f.append(static_cast<char>(trailer1));
    f.append(static_cast<char>(trailer2));
}

void appendBytes(QByteArray& f, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        f.append(static_cast<char>(b));
}

} // namespace

int dataBlockWait(int block)
{
    // Blocks 8, 16, 24 and so on (and block 0) get the longer wait of 1500; every other block gets
    // 600.
    return block % 8 == 0 ? 1500 : 600;
}

bool isCardClassA(const QString& cardModel)
{
    return cardModel == QStringLiteral("A类卡");
}

// A class A card is always sent the broadcast address, whatever target is chosen; otherwise index
// 4 gives address 5.
uint8_t ControlAddress(int targetIndex, const QString& cardModel)
{
    if (targetIndex == kBroadcastIndex || isCardClassA(cardModel))
        return kBroadcastAddress;
    return low8(targetIndex + 1);
}

// Unlike ControlAddress, the card class plays no part here.
uint8_t DownloadAddress(int targetIndex)
{
    return targetIndex == kBroadcastIndex ? kBroadcastAddress : low8(targetIndex + 1);
}

QByteArray powerFrame(uint8_t address, uint8_t state)
{
    QByteArray f = openFrame(kKindControl, address);
    appendBytes(f, {state});
    closeFrame(f, 0xFF, 0xFF);
    return f;
}

QByteArray pauseFrame(uint8_t address, uint8_t state)
{
    QByteArray f = openFrame(kKindControl, address);
    // The card receives the state byte twice.
    appendBytes(f, {state, state});
    closeFrame(f, 0xFF, 0xFF);
    return f;
}

QByteArray borderFrame(uint8_t address, uint8_t mode)
{
    QByteArray f = openFrame(kKindControl, address);
    appendBytes(f, {mode, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE});
    closeFrame(f, 0xFF, 0xFE);
    return f;
}

QByteArray lightFrame(uint8_t address, uint8_t dayHour, uint8_t dayMinute, uint8_t nightHour,
                      uint8_t nightMinute, uint8_t dayLevel, uint8_t nightLevel)
{
    QByteArray f = openFrame(kKindControl, address);
    appendBytes(f, {dayHour, dayMinute, nightHour, nightMinute, dayLevel, nightLevel});
    closeFrame(f, 0xFF, 0xFF);
    return f;
}

QByteArray timerFrame(uint8_t address, const QDateTime& now, uint8_t onHour, uint8_t onMinute,
                      uint8_t offHour, uint8_t offMinute)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Qt counts Monday as 1 and Sunday as 7; the card counts Sunday as 0.
    const uint8_t weekday = low8(d.dayOfWeek() % 7);
    QByteArray f = openFrame(kKindControl, address);
    // Only the last two digits of the year are sent, and the power-on and power-off times follow
    // the clock.
    appendBytes(f, {low8(d.year() % 100), low8(d.month()), low8(d.day()), weekday, low8(t.hour()),
                    low8(t.minute()), low8(t.second()), onHour, onMinute, offHour, offMinute});
    closeFrame(f, 0xFF, 0xFF);
    return f;
}

// Four bytes: "Tes", then either 'T' (broadcast or class A) or the address index plus one.
QByteArray unitTestFrame(int testIndex, const QString& cardModel)
{
    QByteArray f("Tes");
    if (testIndex == kBroadcastIndex || isCardClassA(cardModel))
        f.append('T');
    else
        f.append(static_cast<char>(low8(testIndex + 1)));
    return f;
}

// Four bytes as well: "CONE", or "CON" followed by the address.
QByteArray commTestProbe(int testIndex, const QString& cardModel)
{
    if (testIndex == kBroadcastIndex || isCardClassA(cardModel))
        return QByteArray("CONE");
    QByteArray f("CON");
    f.append(static_cast<char>(low8(testIndex + 1)));
    return f;
}

// The card class is not consulted here; only the broadcast index maps to kBroadcastAddress.
QByteArray readSettingsRequest(int cardAddressIndex)
{
    QByteArray f("SNDR");
    f.append(static_cast<char>(cardAddressIndex == kBroadcastIndex ? kBroadcastAddress
                                                                   : low8(cardAddressIndex + 1)));
    return f;
}

QByteArray discoveryProbe()
{
    // The explicit length keeps the trailing zero byte, which a constructor reading up to the
    // terminator would drop.
    return QByteArray("CON\0", kProbeLength);
}

// Board types 1 to 3 give 0x04 and type 4 gives 0x08; 0 and any unknown type give 0x10.
uint8_t scanCode(int unitBoardType)
{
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
    QByteArray f = openFrame(kKindControl, 0xFF);
    // Addresses above 128 go out as broadcast.
    const uint8_t address = s.cardAddress <= 128 ? low8(s.cardAddress) : kBroadcastAddress;
    // Speed is sent in units of 1200 (9600 gives 8) and width in units of 8 columns (128 gives
    // 16). Board type is sent plus one, which applySettingsReply undoes.
    appendBytes(f,
                {address, 0x01, low8(s.baudRate / 1200), low8(s.refreshRate), 0xFF, low8(s.screenWidth / 8),
                 low8(s.screenHeight), 0x02, 0xFF, low8(s.colourType), low8(s.greyLevel), 0xFF, 0xFF,
                 low8(s.unitBoardType + 1), low8(s.dataLogic), low8(s.oeLogic), scanCode(s.unitBoardType)});
    appendBytes(f, {hw.powerOnHour, hw.powerOnMinute, hw.powerOffHour, hw.powerOffMinute, hw.dayBrightness,
                    hw.nightBrightness, 0xFF, hw.dayBrightnessHour, hw.dayBrightnessMinute,
                    hw.nightBrightnessHour, hw.nightBrightnessMinute, 0xFF, 0xFF, 0xFF});
    closeFrame(f, 0xFF, 0xFF);
    return f;
}

// Same three-byte shape the reply parser judges: kAckByte, address, zero.
QByteArray ackReply(uint8_t address)
{
    QByteArray f;
    appendBytes(f, {kAckByte, address, 0x00});
    return f;
}

QString hexBytes(const QByteArray& bytes)
{
    // For example, bytes 0x0a 0xff give "0A FF".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace dotsign
