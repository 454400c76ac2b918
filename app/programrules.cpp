/*
 * Holds rules the main window applies to programs and zones: labels, the effect and speed lists,
 * new-program defaults, deletion and zone type changes. They are free functions that work on
 * ProjectState, ScreenRecord or ZoneRecord directly. initNewProgram() resets every zone slot
 * through initZone(), then places the used ones from newProgramRects() and fills the default time
 * slots and dates.
 */
#include "app/programrules.h"

#include "app/layoutrules.h"
#include "project/zonefiles.h"
#include "sim/effects.h"

#include <QCoreApplication>

namespace dotsign {

QString programLabel(int n)
{
    // Not translated, because this is the stored name; programNodeLabel() gives the translated
    // tree text.
    return QStringLiteral("节目%1").arg(n);
}

QString programNodeLabel(int n)
{
    return QCoreApplication::translate("ProgramRules", "节目%1").arg(n);
}

QString zoneLabel(int zone, int zoneCount)
{
    // Other zones get a trailing space, so every label has the same length as the starred last
    // one.
    return QCoreApplication::translate("ProgramRules", "分区%1").arg(zone) +
           (zone == zoneCount ? QStringLiteral("*") : QStringLiteral(" "));
}

QString screenLabel(int screen)
{
    // Screens count from 0 in code and from 1 in the label.
    return QCoreApplication::translate("ProgramRules", "显示屏-%1").arg(screen + 1);
}

QStringList effectNames()
{
    // The list is the card's effect table, in code order.
    QStringList names;
    // Codes run from 1 to kEffectRandom, so list index i stands for code i+1, as effectForChoice()
    // assumes.
    for (int code = 1; code <= kEffectRandom; ++code)
        names << effectName(code);
    return names;
}

QStringList speedNames()
{
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names << QString::number(i);
    // Only the two ends carry a caption; the other items show their plain number.
    names.first() = QCoreApplication::translate("ProgramRules", "1(最快档)");
    names.last() = QCoreApplication::translate("ProgramRules", "40(最慢档)");
    return names;
}

namespace {

void initZone(ZoneRecord& z, bool used, int defaultFont)
{
    // Resets to a value-initialised record first, so no field left unset below carries over from
    // the zone's old contents.
    z = ZoneRecord{};
    z.zoneFlag = used ? 1 : 0;
    z.zoneType = ZoneText;
    z.zoneFont = defaultFont;
    z.zoneEffect = 1;
    z.zoneClearFirst = 1;
    z.zoneSpeed = 3;
    z.zoneStay = 4;
    z.zoneFontSize = 1;
    z.clockStyle = 0;
    z.zoneColour = 1;
    z.zoneBackColour = 4;
    z.clockWeekPos = 0;
    z.clockTimePos = 16;
    z.clockOptions = 14;
    z.clockYearFormat = 0; // every new zone is a text zone
    z.clockMultiLine = 0;
}

} // namespace

void initNewProgram(ProjectState& state, int n, int layoutTemplate, int defaultFont)
{
    ProgramRecord& p = state.program(n);
    p = ProgramRecord{};
    p.programId = static_cast<uint8_t>(n);
    p.programName = programLabel(n);
    p.layoutTemplate = layoutTemplate;
    p.zoneCount = zoneCountForTemplate(layoutTemplate);
    const auto rects = newProgramRects(layoutTemplate, state.hw.screenWidth, state.hw.screenHeight);
    // Every slot up to kZoneSlots is reset, so slots past zoneCount are cleared and flagged
    // unused. Only used slots get a rectangle and a text file.
    for (int slot = 1; slot <= kZoneSlots; ++slot) {
        ZoneRecord& z = p.zone(slot);
        const bool used = slot <= p.zoneCount;
        initZone(z, used, defaultFont);
        if (!used)
            continue;
        // rects is indexed from 0 while slots count from 1, and it is read only for slots up to
        // zoneCount.
        const ZoneRect& r = rects[static_cast<size_t>(slot - 1)];
        z.zoneX = r.x;
        z.zoneY = r.y;
        z.zoneWidth = r.width;
        z.zoneHeight = r.height;
        z.zoneFile = zoneTextFilePath(state, n, slot);
    }
    // The five default slots cover the whole day: each stop equals the next start, and the last
    // ends at 23:59:59.
    static const char* const starts[5] = {"00:00:00", "05:00:00", "08:00:00", "17:30:00", "22:00:00"};
    static const char* const stops[5] = {"05:00:00", "08:00:00", "17:30:00", "22:00:00", "23:59:59"};
    for (int i = 0; i < 5; ++i) {
        p.slotStart[static_cast<size_t>(i)] = QLatin1String(starts[i]);
        p.slotStop[static_cast<size_t>(i)] = QLatin1String(stops[i]);
    }
    p.startDate = kDefaultDate;
    p.endDate = kDefaultDate;
    p.weekdays.fill(1);
}

void deleteProgramRecords(ScreenRecord& screen, int n, int total)
{
    // Moves each record after n down one place. Example: deleting 2 of 4 copies 3 into 2 and 4
    // into 3, each taking the id and name of its new place. k stays below kProgramSlots, so k+1
    // never passes it.
    for (int k = n; k < total && k < kProgramSlots; ++k) {
        ProgramRecord moved = screen.program(k + 1);
        moved.programId = screen.program(k).programId;
        moved.programName = screen.program(k).programName;
        screen.program(k) = moved;
    }
}

void setZoneTypeFromMenu(ZoneRecord& zone, int type, int defaultFont)
{
    zone.zoneType = type;
    // Any type change drops the zone's file, and only the text type restores the default font.
    zone.zoneFile.clear();
    if (type == ZoneText) {
        zone.zoneFont = defaultFont;
        zone.clockYearFormat = 0;
    }
}

void setZoneTypeFromRadio(ProjectState& state, int type, const QString& memoText)
{
    ZoneRecord& z = state.currentZoneRecord();
    z.zoneType = type;
    z.zoneFile.clear();
    if (type == ZoneText) {
        z.zoneText = memoText;
        // Unlike the menu path, the radio path gives a text zone its default text file straight
        // away.
        z.zoneFile = zoneTextFilePath(state, state.currentProgram, state.currentZone);
    }
}

bool stayTextMeansFixed(const QString& text)
{
    return text == QLatin1String("255");
}

int effectForChoice(int listIndex, bool fixed)
{
    // A fixed page ignores the list choice; otherwise list index 0 stands for effect code 1.
    return fixed ? kPageEffect : listIndex + 1;
}

int playModeFor(bool fixedLength, int seconds)
{
    return fixedLength ? seconds : 0;
}

int volumeIndex(int volume)
{
    // A volume outside 0..kVolumeItems-1 has no item, so it maps to -1.
    return volume >= 0 && volume < kVolumeItems ? volume : -1;
}

} // namespace dotsign
