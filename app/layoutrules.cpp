/*
 * Turns a template number and up to three free sizes into zone rectangles that tile the screen,
 * and maps an edit of one coordinate field to new free sizes. tileZones is the one tiling rule:
 * newProgramRects gives it starting sizes, writeZoneRects stores its result in a program's zone
 * records, and sizesFromProgram reads sizes back from those records. geometryFieldChange picks a
 * handler by field, and each handler limits the sizes it changes before returning them.
 */
#include "app/layoutrules.h"

#include <algorithm>

namespace dotsign {

int zoneCountForTemplate(int layoutTemplate)
{
    switch (layoutTemplate) {
    case 2:
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 1;
    }
}

std::array<ZoneRect, 3> newProgramRects(int layoutTemplate, int screenWidth, int screenHeight)
{
    TemplateSizes sizes;
    // A new program starts with a 16-dot top and a 32-dot left and bottom-left width; for template
    // 4 on a 128×32 screen that gives zones of 128×16, 32×16 and 96×16.
    sizes.topHeight = kMinFreeSize;
    sizes.leftWidth = 2 * kMinFreeSize;
    sizes.bottomLeftWidth = 2 * kMinFreeSize;
    return tileZones(layoutTemplate, screenWidth, screenHeight, sizes);
}

std::array<ZoneRect, 3> tileZones(int layoutTemplate, int screenWidth, int screenHeight,
                                  const TemplateSizes& sizes)
{
    const int w = std::max(0, screenWidth);
    const int h = std::max(0, screenHeight);
    // A panel cannot grow past its view; the filling panel takes what is left.
    const int top = std::clamp(sizes.topHeight, 0, h);
    const int left = std::clamp(sizes.leftWidth, 0, w);
    const int bottomLeft = std::clamp(sizes.bottomLeftWidth, 0, w);
    std::array<ZoneRect, 3> r{};
    switch (layoutTemplate) {
    case 2:
        r[0] = {0, 0, w, top};
        r[1] = {0, top, w, h - top};
        break;
    case 3:
        r[0] = {0, 0, left, h};
        r[1] = {left, 0, w - left, h};
        break;
    case 4:
        r[0] = {0, 0, w, top};
        r[1] = {0, top, bottomLeft, h - top};
        r[2] = {bottomLeft, top, w - bottomLeft, h - top};
        break;
    default:
        r[0] = {0, 0, w, h};
        break;
    }
    return r;
}

// The free sizes are read from fixed slots whatever the template, and tileZones ignores the ones a
// template does not use; zone 2's width is the bottom-left width of template 4.
TemplateSizes sizesFromProgram(const ProgramRecord& program)
{
    TemplateSizes s;
    s.topHeight = program.zone(1).zoneHeight;
    s.leftWidth = program.zone(1).zoneWidth;
    s.bottomLeftWidth = program.zone(2).zoneWidth;
    return s;
}

void writeZoneRects(ProgramRecord& program, int screenWidth, int screenHeight, const TemplateSizes& sizes)
{
    const auto rects = tileZones(program.layoutTemplate, screenWidth, screenHeight, sizes);
    // Only the slots the template uses are written, so zone 3 of a template 2 program keeps what
    // it held.
    const int used = zoneCountForTemplate(program.layoutTemplate);
    for (int slot = 1; slot <= used; ++slot) {
        ZoneRecord& z = program.zone(slot);
        const ZoneRect& r = rects[static_cast<size_t>(slot - 1)];
        z.zoneX = r.x;
        z.zoneY = r.y;
        z.zoneWidth = r.width;
        z.zoneHeight = r.height;
    }
}

int clampFreeSize(int value, int maximum)
{
    int v = std::max(value, kMinFreeSize);
    v = std::min(v, maximum);
    // Rounds down to a multiple of 8, with the double modulo keeping the step right for negative
    // values: 30 becomes 24, and -5 becomes -8 and then 0.
    v -= ((v % kSizeQuantum) + kSizeQuantum) % kSizeQuantum;
    return std::max(v, 0);
}

TemplateSizes clampSizes(int layoutTemplate, int screenWidth, int screenHeight, TemplateSizes sizes)
{
    // Each template limits only the sizes it uses, against the screen size less 8, so the zone
    // after the splitter keeps at least 8 dots.
    if (layoutTemplate == 2 || layoutTemplate == 4)
        sizes.topHeight = clampFreeSize(sizes.topHeight, screenHeight - kSizeQuantum);
    if (layoutTemplate == 3)
        sizes.leftWidth = clampFreeSize(sizes.leftWidth, screenWidth - kSizeQuantum);
    if (layoutTemplate == 4)
        sizes.bottomLeftWidth = clampFreeSize(sizes.bottomLeftWidth, screenWidth - kSizeQuantum);
    return sizes;
}

namespace {

GeometryChange restore(int value)
{
    GeometryChange c;
    c.kind = GeometryChange::Restore;
    c.restoreValue = value;
    return c;
}

GeometryChange sizeChange(TemplateSizes sizes)
{
    GeometryChange c;
    c.kind = GeometryChange::SizeField;
    c.sizes = sizes;
    return c;
}

// Zone 3 of template 4 sets the bottom-left width from its own width, with
// limits of its own: zone 3 stays at least 16 wide, and a zone 3 wider than
// W - 8 leaves the bottom-left zone 8 wide.
int bottomLeftFromZone3(int zone3Width, int screenWidth)
{
    // On a 128-wide screen, zone 3 typed as 100 gives 28, rounded down to 24; typed as 10 it gives
    // 112, and typed as 125 it gives 8.
    int v = screenWidth - zone3Width;
    if (zone3Width < kMinFreeSize)
        v = screenWidth - kMinFreeSize;
    if (zone3Width > screenWidth - kSizeQuantum)
        v = kSizeQuantum;
    v -= ((v % kSizeQuantum) + kSizeQuantum) % kSizeQuantum;
    return std::max(v, 0);
}

GeometryChange heightChange(int t, int zone, int v, int w, int h, TemplateSizes s)
{
    if (t == 2 || t == 4) {
        // Zone 1's value is the top height itself and a lower zone's is what lies below it: on a
        // 32-high screen, 12 typed for zone 2 gives 20, limited to 16..24 and rounded down to 16.
        s.topHeight = clampFreeSize(zone == 1 ? v : h - v, h - kSizeQuantum);
        return sizeChange(s);
    }
    return restore(h);
}

GeometryChange widthChange(int t, int zone, int v, int w, int h, TemplateSizes s)
{
    if (t == 3) {
        s.leftWidth = clampFreeSize(zone == 1 ? v : w - v, w - kSizeQuantum);
        return sizeChange(s);
    }
    // Zone 1 of template 4 spans the width, so only zones 2 and 3 move the bottom-left splitter,
    // and zone 2's width is that size directly.
    if (t == 4 && zone == 2) {
        s.bottomLeftWidth = clampFreeSize(v, w - kSizeQuantum);
        return sizeChange(s);
    }
    if (t == 4 && zone == 3) {
        s.bottomLeftWidth = bottomLeftFromZone3(v, w);
        return sizeChange(s);
    }
    return restore(w);
}

GeometryChange positionChange(int t, int zone, GeometryField field, int v, int w, int h, TemplateSizes s)
{
    // A coordinate follows only where it sits on a splitter: a lower zone's Y is the top height,
    // and zone 2's X in template 3 and zone 3's X in template 4 are the left widths. Any other X
    // or Y goes back to 0.
    const bool topFollows = field == GeometryField::Y && zone >= 2 && (t == 2 || t == 4);
    const bool leftFollows = field == GeometryField::X && zone == 2 && t == 3;
    const bool bottomLeftFollows = field == GeometryField::X && zone == 3 && t == 4;
    if (!topFollows && !leftFollows && !bottomLeftFollows)
        return restore(0);
    if (topFollows)
        s.topHeight = v;
    if (leftFollows)
        s.leftWidth = v;
    if (bottomLeftFollows)
        s.bottomLeftWidth = v;
    GeometryChange c;
    c.kind = GeometryChange::SplitterRule;
    // The typed position goes through clampSizes for the whole template, so the other free sizes
    // of the template are limited as well.
    c.sizes = clampSizes(t, w, h, s);
    return c;
}

} // namespace

GeometryChange geometryFieldChange(int layoutTemplate, int zone, GeometryField field, int v, int screenWidth,
                                   int screenHeight, const TemplateSizes& current)
{
    switch (field) {
    case GeometryField::Height:
        return heightChange(layoutTemplate, zone, v, screenWidth, screenHeight, current);
    case GeometryField::Width:
        return widthChange(layoutTemplate, zone, v, screenWidth, screenHeight, current);
    default:
        return positionChange(layoutTemplate, zone, field, v, screenWidth, screenHeight, current);
    }
}

} // namespace dotsign
