/*
 * Turns a classified card frame into one readable line. frameMeaning switches on the frame kind
 * and formats most kinds straight from byte offsets named in the protocol headers. It hands the
 * five control kinds to controlMeaning, which appends the target address. Each read goes through
 * at(), so the caller must pass a frame long enough for every offset its kind uses.
 */
#include "sim/framemeaning.h"

#include "protocol/frames.h"
#include "protocol/programframes.h"

namespace dotsign {

namespace {

int at(const QByteArray& b, int i)
{
    // Casting through uint8_t makes bytes above 127 read as 128..255 instead of negative char
    // values.
    return static_cast<uint8_t>(b.at(i));
}

QString hm(int hour, int minute)
{
    // Both fields are zero-padded to two digits, so hm(7, 5) gives "07:05".
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// Hour and minute from two consecutive bytes.
QString hmAt(const QByteArray& b, int offset)
{
    return hm(at(b, offset), at(b, offset + 1));
}

QString twoDigits(const QByteArray& b, int offset)
{
    // One byte as at least two zero-padded digits: 3 gives "03", 26 gives "26".
    return QStringLiteral("%1").arg(at(b, offset), 2, 10, QLatin1Char('0'));
}

QString addressText(int address)
{
    // Only the broadcast address prints as "all"; any other address prints as a decimal number.
    return address == kBroadcastAddress ? QStringLiteral("all") : QString::number(address);
}

QString controlMeaning(CardFrameKind kind, const QByteArray& b)
{
    // Every control frame keeps its address at the same tagged offset, so the suffix is built once
    // for all cases.
    const QString to = QStringLiteral(" to %1").arg(addressText(at(b, taggedframe::kAddress)));
    switch (kind) {
    case CardFrameKind::Power:
        return (at(b, powerframe::kState) ? QStringLiteral("power on") : QStringLiteral("power off")) + to;
    case CardFrameKind::Pause:
        return (at(b, pauseframe::kState) ? QStringLiteral("pause") : QStringLiteral("resume")) + to;
    case CardFrameKind::Border:
        return (at(b, borderframe::kMode) == kBorderOn ? QStringLiteral("border on")
                                                       : QStringLiteral("border off")) +
               to;
    case CardFrameKind::Light: {
        using namespace lightframe;
        return QStringLiteral("brightness day from %1 level %2, night from %3 level %4")
                   .arg(hmAt(b, kDayFrom))
                   .arg(at(b, kDayLevel))
                   .arg(hmAt(b, kNightFrom))
                   .arg(at(b, kNightLevel)) +
               to;
    }
    // Only Timer reaches here, because frameMeaning sends just the five control kinds to this
    // function.
    default: { // clock and power timer
        using namespace timerframe;
        // The date bytes are year, month and day, and the time bytes are hour, minute and second.
        // For example, date bytes 26, 3, 9 print as "2026-03-09". The multi-argument arg calls
        // fill %1..%3 and then %5..%8 in order.
        return QStringLiteral("clock 20%1-%2-%3 weekday %4 %5:%6, power on %7, off %8")
                   .arg(twoDigits(b, kDate), twoDigits(b, kDate + 1), twoDigits(b, kDate + 2))
                   .arg(at(b, kWeekday))
                   .arg(hmAt(b, kTime), twoDigits(b, kTime + 2), hmAt(b, kPowerOn), hmAt(b, kPowerOff)) +
               to;
    }
    }
}

} // namespace

QString frameMeaning(CardFrameKind kind, const QByteArray& b)
{
    switch (kind) {
    case CardFrameKind::Garbage:
        return QStringLiteral("garbage, %1 bytes").arg(b.size());
    case CardFrameKind::Power:
    case CardFrameKind::Pause:
    case CardFrameKind::Border:
    case CardFrameKind::Light:
    case CardFrameKind::Timer:
        return controlMeaning(kind, b);
    case CardFrameKind::ScreenSettings:
        // Width is stored in units of 8 columns and the baud code in steps of 1200. For example,
        // width byte 16 shows 128 and code 8 shows 9600 bit/s.
        return QStringLiteral("screen settings address %1, %2x%3, %4 bit/s, refresh %5")
            .arg(addressText(at(b, screenset::kAddress)))
            .arg(at(b, screenset::kWidth) * 8)
            .arg(at(b, screenset::kHeight))
            .arg(at(b, screenset::kBaudCode) * 1200)
            .arg(at(b, screenset::kRefreshRate));
    case CardFrameKind::ProgramIndex:
        // The program index is stored counting from 0 and shown counting from 1.
        return QStringLiteral("program index %1 (%2 zones)")
            .arg(at(b, indexframe::kProgramIndex) + 1)
            .arg(at(b, indexframe::kZoneCount));
    case CardFrameKind::DataBlock:
        return QStringLiteral("data block program %1 block %2")
            .arg(at(b, datablock::kProgram))
            .arg(at(b, datablock::kBlock));
    case CardFrameKind::EndOfProgram:
        return QStringLiteral("end of program %1, %2 blocks")
            .arg(at(b, endframe::kProgram))
            .arg(at(b, endframe::kCount));
    case CardFrameKind::ReadSettings:
        return QStringLiteral("read settings of %1").arg(addressText(at(b, kReadSettingsAddress)));
    case CardFrameKind::CommTest:
        // The address is printed as a raw number here, not through addressText.
        return QStringLiteral("communication test of %1").arg(at(b, kProbeAddress));
    case CardFrameKind::CommTestAll:
        return QStringLiteral("communication test of all");
    case CardFrameKind::Discovery:
        return QStringLiteral("discovery");
    case CardFrameKind::UnitTest:
        // The probe byte 'T' stands for every unit board; any other value is printed as a board
        // number.
        return at(b, kProbeAddress) == 'T'
                   ? QStringLiteral("unit-board test of all")
                   : QStringLiteral("unit-board test of %1").arg(at(b, kProbeAddress));
    }
    // A kind not handled by the switch yields an empty string.
    return QString();
}

} // namespace dotsign
