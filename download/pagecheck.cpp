/*
 * Finds the zones of a program whose lit pages run past the frames the program plays. lastLitPage
 * walks a zone's pages from the last one down and tests each page's rectangle in the planes, where
 * each frame lies one screen height below the one before. renderProgram stores that count while
 * the planes still hold the program. checkProgramPages then compares each rendered zone's page
 * count and lit count against the frames from programShape and makes one warning for each zone
 * that loses pages.
 */
#include "download/pagecheck.h"

#include "download/programrender.h"
#include "download/programstream.h"
#include "project/messagecatalogue.h"
#include "render/ledplanes.h"

namespace dotsign {

namespace {

// Pages the content height fills, rounded up: a height of 40 in a 16-row zone gives (40 + 15) / 16
// = 3. A negative content height counts as 0, and a zone without height has no pages. The sum is
// taken in 64 bits, so a huge height cannot overflow.
int zonePages(const ZoneRecord& zone)
{
    if (zone.zoneHeight <= 0)
        return 0;
    return int((qint64(std::max(0, zone.zoneInfoHeight)) + zone.zoneHeight - 1) / zone.zoneHeight);
}

// Whether page `page` (0-based) of the zone lights any LED: the render put it
// into frame `page` of the planes at the zone's place.
bool pageLit(const LedPlanes& planes, const ZoneRecord& zone, int screenHeight, int page)
{
    // The zone is clipped to the columns the planes use, so a zone reaching past them is tested
    // only where it lies inside.
    const int left = std::max(0, zone.zoneX);
    const int right = std::min<int>(LedPlanes::kUsedColumns, zone.zoneX + zone.zoneWidth);
    // Frame `page` starts that many screen heights down: with a screen height of 32, page 2 of a
    // zone at y 8 starts at row 72. The product is taken in 64 bits so it cannot overflow.
    const qint64 top = zone.zoneY + qint64(page) * screenHeight;
    // Rows are clipped to the plane rows, so pages past them read as unlit.
    for (qint64 row = std::max<qint64>(0, top);
         row < std::min<qint64>(LedPlanes::kUsedRows, top + zone.zoneHeight); ++row)
        for (int column = left; column < right; ++column)
            if (planes.red(int(row), column) || planes.green(int(row), column))
                return true;
    return false;
}

QString lostPages(int frames, int pages)
{
    // A single lost page is named alone: 3 frames and 4 lit pages give page 4. Otherwise the range
    // runs from the first page past the played frames, as with pages 4 to 6.
    if (pages == frames + 1)
        return translate("Preflight", "第 %1 页").arg(pages);
    return translate("Preflight", "第 %1–%2 页").arg(frames + 1).arg(pages);
}

} // namespace

int lastLitPage(const LedPlanes& planes, const ZoneRecord& zone, int screenHeight)
{
    // Counting down stops at the first lit page, so dark pages at the end lose nothing. A dark
    // page between lit ones still counts.
    for (int page = zonePages(zone); page > 0; --page)
        if (pageLit(planes, zone, screenHeight, page - 1))
            return page;
    return 0;
}

QList<Finding> checkProgramPages(const ProjectDocument& rendered, const ProgramRendering& rendering)
{
    QList<Finding> out;
    const int n = rendering.content.number;
    const std::optional<ProgramShape> shape = programShape(rendered, n);
    const int screenHeight = rendered.hw.screenHeight;
    // Without a shape (the last zone has height 0) or without a screen height there are no frames
    // to compare against, so nothing is reported.
    if (!shape || screenHeight <= 0)
        return out;
    const ProgramRecord& program = rendered.program(n);
    for (const RenderedZone& shown : rendering.zones) {
        const int slot = shown.slot;
        // The marked zone sets the frames and is never cut by them.
        if (!shown.rendered || slot == program.zoneCount)
            continue;
        const ZoneRecord& zone = program.zone(slot);
        const int pages = shown.litPages;
        // A zone is reported only when both its height-derived pages and its lit pages exceed the
        // frames. Tall content whose extra pages are dark loses nothing.
        if (zonePages(zone) <= shape->frames || pages <= shape->frames)
            continue;
        out.append(Finding{n, slot, Severity::Warning, QStringLiteral("zone-pages-cut"),
                           translate("Preflight", "%1 有 %2 页，节目只播放 %3 页，%4不会显示")
                               .arg(zoneCaption(rendered, n, slot), QString::number(pages),
                                    QString::number(shape->frames), lostPages(shape->frames, pages))});
    }
    return out;
}

} // namespace dotsign
