/*
 * Builds the lists of screen fields written when the hardware settings or the screen size change.
 * Each function returns ProjectField values taken straight from the screen record, and the order
 * of the returned list is the order in which they are written.
 */
#include "project/hardwarefields.h"

#include <algorithm>

namespace dotsign {

std::vector<ProjectField> hardwareSettingsFields(const ScreenRecord& s)
{
    return {s.screenName,
            s.screenWidth,
            s.screenHeight,
            s.colourType,
            s.greyLevel,
            s.cardModel,
            s.cardAddress,
            s.usbDiskMode,
            s.colourThreshold,
            s.refreshRate,
            s.dataLogic,
            s.oeLogic,
            s.unitBoardType,
            s.powerOnHour,
            s.powerOnMinute,
            s.powerOffHour,
            s.powerOffMinute,
            s.dayBrightness,
            s.nightBrightness,
            s.dayBrightnessHour,
            s.dayBrightnessMinute,
            s.nightBrightnessHour,
            s.nightBrightnessMinute,
            s.serialPort,
            s.baudRate,
            s.userName,
            s.password,
            s.linkType};
}

std::vector<ProjectField> refittedZoneFields(const ScreenRecord& s)
{
    std::vector<ProjectField> fields;
    // A negative program count gives no fields; a count above kMaxPrograms is capped.
    for (int n = 1; n <= std::clamp(s.programCount, 0, kMaxPrograms); ++n) {
        // Only zone slots 1 to 3 are included, height before width for each.
        for (int slot = 1; slot <= 3; ++slot) {
            const ZoneRecord& z = s.program(n).zone(slot);
            fields.insert(fields.end(), {z.zoneHeight, z.zoneWidth});
        }
    }
    return fields;
}

} // namespace dotsign
