/*
 * Turns one zone into the images the main window's preview shows. Clock zones are drawn by the
 * clock renderer with sample digits and get their bitmap path written into the zone record; every
 * other zone goes through renderZone in preview mode, and the error fields are filled only when
 * its status reports failure.
 */
#include "app/zonepreview.h"

#include "project/zonefiles.h"
#include "render/clockrender.h"
#include "render/zonerender.h"

namespace dotsign {

ZonePreviewImage renderZonePreview(ProjectState& state, int program, int slot)
{
    ZoneRecord& zone = state.zone(program, slot);
    if (zone.zoneType == ZoneClock) {
        // A clock is drawn with sample digits even before its first drawing
        // gave it a bitmap file.
        ZonePreviewImage out;
        out.image = renderClockImage(zone, ClockPreview, weekdayNamesSundayFirst());
        // Writes into the project state, which is why the state is taken by non-const reference.
        zone.zoneFile = zoneBitmapFilePath(state, program, slot);
        // A clock is shown at its own size: no strip and no separate preview dimensions.
        out.previewWidth = out.image.width();
        out.previewHeight = out.image.height();
        return out;
    }
    const ZoneRender r = renderZone(state, program, slot, RenderMode::Preview);
    ZonePreviewImage out;
    out.image = r.image;
    out.strip = r.stripImage;
    out.stripMode = r.stripMode;
    out.previewWidth = r.previewWidth;
    out.previewHeight = r.previewHeight;
    out.unsupported = r.replacedCharacters;
    out.truncated = r.truncated;
    if (!r.status) {
        out.error = r.status.message;
        out.errorCaption = r.status.caption;
    }
    return out;
}

} // namespace dotsign
