/*
 * Copies a settings reply from the card into the screen record, reading each field at its offset
 * from the settingsreply namespace. The card-class byte is turned into the card model string that
 * isCardClassA and the address helpers later compare against.
 */
#include "link/settingsreply.h"

#include "protocol/frames.h"

namespace dotsign {

namespace {

uint8_t byteAt(const QByteArray& bytes, int i)
{
    return static_cast<uint8_t>(bytes.at(i));
}

} // namespace

QString cardModelFromReply(uint8_t classByte)
{
    // Byte 3 means class C and 2 means class B; any other value falls back to class A.
    switch (classByte) {
    case 3:
        return QStringLiteral("C类卡");
    case 2:
        return QStringLiteral("B类卡");
    default:
        return QStringLiteral("A类卡");
    }
}

void applySettingsReply(ScreenRecord& s, const QByteArray& r)
{
    using namespace settingsreply;
    // Replies shorter than kSettingsReplyLength are ignored, so no field changes.
    if (r.size() < kSettingsReplyLength)
        return;
    s.refreshRate = byteAt(r, kRefreshRate);
    // Width arrives in units of 8 columns: 16 gives 128.
    s.screenWidth = byteAt(r, kWidth) * 8;
    s.screenHeight = byteAt(r, kHeight);
    s.cardModel = cardModelFromReply(byteAt(r, kCardClass));
    s.colourType = byteAt(r, kColourType);
    s.greyLevel = byteAt(r, kGreyLevel);
    // The card sends board type plus one, matching screenSettingsFrame.
    s.unitBoardType = byteAt(r, kUnitBoard) - 1;
    s.dataLogic = byteAt(r, kDataLogic);
    s.oeLogic = byteAt(r, kOeLogic);
    s.powerOnHour = byteAt(r, kPowerOn);
    s.powerOnMinute = byteAt(r, kPowerOn + 1);
    s.powerOffHour = byteAt(r, kPowerOff);
    s.powerOffMinute = byteAt(r, kPowerOff + 1);
    s.dayBrightness = byteAt(r, kDayLevel);
    s.nightBrightness = byteAt(r, kNightLevel);
    s.dayBrightnessHour = byteAt(r, kDayFrom);
    s.dayBrightnessMinute = byteAt(r, kDayFrom + 1);
    s.nightBrightnessHour = byteAt(r, kNightFrom);
    s.nightBrightnessMinute = byteAt(r, kNightFrom + 1);
}

} // namespace dotsign
