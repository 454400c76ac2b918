#include "protocol/diskrecords.h"

#include "protocol/frames.h"
#include "protocol/programframes.h"

namespace dotsign {

QByteArray hexRecord(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

QByteArray usbHeader(FrameBuffer& buffer, const ScreenRecord& screen, int address, bool flowingBorder)
{
    using namespace diskheader;
    buffer.set(kAddress, downloadAddress(address));
    buffer.set(kProgramCount, static_cast<uint8_t>(screen.programCount));
    buffer.set(kBorder, flowingBorder ? kYes : kNo);
    buffer.set(kUsbMode, static_cast<uint8_t>(kNo + screen.usbDiskMode));
    return buffer.bytes(kLength);
}

QByteArray usbScreenSettings(FrameBuffer& buffer, const ScreenRecord& screen, const HardwareSettings& hw)
{
    // The disk carries the screen's own times and brightness, not the copies
    // of the last settings dialog.
    HardwareSettings fromScreen = hw;
    fromScreen.powerOnHour = screen.powerOnHour;
    fromScreen.powerOnMinute = screen.powerOnMinute;
    fromScreen.powerOffHour = screen.powerOffHour;
    fromScreen.powerOffMinute = screen.powerOffMinute;
    fromScreen.dayBrightness = screen.dayBrightness;
    fromScreen.nightBrightness = screen.nightBrightness;
    fromScreen.dayBrightnessHour = screen.dayBrightnessHour;
    fromScreen.dayBrightnessMinute = screen.dayBrightnessMinute;
    fromScreen.nightBrightnessHour = screen.nightBrightnessHour;
    fromScreen.nightBrightnessMinute = screen.nightBrightnessMinute;
    QByteArray frame = screenSettingsFrame(screen, fromScreen);
    frame[screenset::kDiskMark] = static_cast<char>(kDiskSettingsMark);
    return buffer.assemble(frame);
}

// Built on its own rather than in the shared frame buffer, so the next
// program's index carries the same leftover bytes 57..60 as over the serial
// link (the data bytes of the last block).
QByteArray usbEndMarker(int program, int lastBlock)
{
    using namespace endmarker;
    QByteArray marker(kLength, static_cast<char>(kFill));
    marker[kProgram] = static_cast<char>(program);
    marker[kCount] = static_cast<char>(finalBlockCount(lastBlock));
    for (int i = kTailStart; i < kLength; ++i)
        marker[i] = static_cast<char>(kTail);
    return marker;
}

} // namespace dotsign
