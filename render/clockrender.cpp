/*
 * Lays out and draws clock zones. clockTexts turns a zone's option bits and style into date, time
 * and week groups, each a sample text plus a mask of the same shape with the digits blanked.
 * singleLine or multiLine places those groups as drawn lines and writes digit positions into a
 * zone record by finding the fixed sample values in the laid-out text. renderClockImage runs that
 * layout on a clamped copy, draws the lines and copies the positions back into the zone.
 * clockPartPlaces runs the same layout in preview mode, leaves the zone untouched and returns
 * rectangles; every column count is in GBK bytes, each byte half the digit size wide.
 */
#include "render/clockrender.h"

#include "project/gbk.h"
#include "render/fonts.h"
#include "render/gbktext.h"
#include "render/ledpalette.h"
#include "render/textline.h"

#include <algorithm>

namespace dotsign {

namespace {

// Month, day, hour, minute and second each get a different two-digit sample, so the first
// occurrence of an element's own value marks its place in a line.
const QString kMonth = QStringLiteral("05");
const QString kDay = QStringLiteral("07");
const QString kHour = QStringLiteral("08");
const QString kMinute = QStringLiteral("06");
const QString kSecond = QStringLiteral("01");
const QString kWeekPrefix = QStringLiteral("星期");
// These are the bounds clampedLayoutRecord applies: sides of 0..4096 and offsets within ±65536,
// which keeps sums and products such as c * bytes inside int range.
constexpr int kMaxClockSide = 4096;
constexpr int kMaxClockOffset = 1 << 16;

// Copies only the fields the layout writes, so the caller's zone keeps its own unclamped size and
// offsets.
void copyClockPositions(const ZoneRecord& from, ZoneRecord& to)
{
    to.clockYearX = from.clockYearX;
    to.clockYearY = from.clockYearY;
    to.clockMonthX = from.clockMonthX;
    to.clockMonthY = from.clockMonthY;
    to.clockDayX = from.clockDayX;
    to.clockDayY = from.clockDayY;
    to.clockHourX = from.clockHourX;
    to.clockHourY = from.clockHourY;
    to.clockMinuteX = from.clockMinuteX;
    to.clockMinuteY = from.clockMinuteY;
    to.clockSecondX = from.clockSecondX;
    to.clockSecondY = from.clockSecondY;
    to.clockWeekX = from.clockWeekX;
    to.clockWeekY = from.clockWeekY;
    to.clockWeekPos = from.clockWeekPos;
    to.clockTimePos = from.clockTimePos;
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Appends to sample and mask together, so the two strings always keep the same GBK length and
// layout.
void add(ClockGroup& g, const QString& sample, const QString& mask)
{
    g.sample += sample;
    g.mask += mask;
}

void add(ClockGroup& g, const QString& both)
{
    add(g, both, both);
}

// Style 1 gives month/day/year, style 2 puts 年, 月 and 日 after each part, and any other style gives
// year-month-day. A separator goes only between shown parts: with all three in style 1, the sample
// is "05/07/2009" and the mask "  /  /    ".
void buildDate(const ClockTexts& t, int style, ClockGroup& d)
{
    const QString Y = t.yearSample;
    const QString y = blanks(int(Y.size()));
    switch (style) {
    case 1:
        if (t.month) {
            add(d, kMonth, blanks(2));
            if (t.day || t.year)
                add(d, QStringLiteral("/"));
        }
        if (t.day) {
            add(d, kDay, blanks(2));
            if (t.year)
                add(d, QStringLiteral("/"));
        }
        if (t.year)
            add(d, Y, y);
        break;
    case 2:
        if (t.year)
            add(d, Y + QStringLiteral("年"), y + QStringLiteral("年"));
        if (t.month)
            add(d, kMonth + QStringLiteral("月"), blanks(2) + QStringLiteral("月"));
        if (t.day)
            add(d, kDay + QStringLiteral("日"), blanks(2) + QStringLiteral("日"));
        break;
    default:
        if (t.year) {
            add(d, Y, y);
            if (t.month || t.day)
                add(d, QStringLiteral("-"));
        }
        if (t.month) {
            add(d, kMonth, blanks(2));
            if (t.day)
                add(d, QStringLiteral("-"));
        }
        if (t.day)
            add(d, kDay, blanks(2));
        break;
    }
}

// Style 2 puts 点, 分 and 秒 after each part; other styles join the parts with colons. For example,
// hour and minute on one line after a date give the sample " 08:06" and the mask "   :  ".
void buildTime(const ClockTexts& t, int style, bool multiLine, ClockGroup& g)
{
    if (style == 2) {
        if (t.hour)
            add(g, kHour + QStringLiteral("点"), blanks(2) + QStringLiteral("点"));
        if (t.minute)
            add(g, kMinute + QStringLiteral("分"), blanks(2) + QStringLiteral("分"));
        if (t.second)
            add(g, kSecond + QStringLiteral("秒"), blanks(2) + QStringLiteral("秒"));
        return;
    }
    if (t.hour) {
        // On one line the time keeps a blank between itself and what precedes it.
        const bool lead = !multiLine && (style == 1 || t.year || t.month || t.day || t.weekday);
        add(g, lead ? QStringLiteral(" ") + kHour : kHour, blanks(lead ? 3 : 2));
        if (t.minute || t.second)
            add(g, QStringLiteral(":"));
    }
    if (t.minute) {
        add(g, kMinute, blanks(2));
        if (t.second)
            add(g, QStringLiteral(":"));
    }
    if (t.second)
        add(g, kSecond, blanks(2));
}

// Bytes of the GBK text before `text`'s first occurrence of `sample`, or -1.
int bytesBefore(const QString& text, const QString& sample)
{
    // The GBK byte count of the prefix gives its width in half-width columns, so a full-width
    // character before the sample counts as two.
    const int at = int(text.indexOf(sample));
    return at < 0 ? -1 : int(toGbk(text.left(at)).size());
}

int gbkLength(const QString& text)
{
    return int(toGbk(text).size());
}

// A line of the clock text as it is drawn, its top-left corner at (x, y).
struct DrawnLine
{
    QString text;
    int x = 0;
    int y = 0;
};

struct ElementSlot
{
    bool shown;
    const QString* sample;
    int* x;
    int* y;
};

// Writes the positions of the elements found in `sample`, a line drawn at (x, y).
void placeElements(ZoneRecord& zone, const ClockTexts& t, const QString& sample, int x, int y, int c)
{
    // The weekday is not in this table because its position is found from "星期" by the callers.
    const ElementSlot elements[] = {
        {t.year, &t.yearSample, &zone.clockYearX, &zone.clockYearY},
        {t.month, &kMonth, &zone.clockMonthX, &zone.clockMonthY},
        {t.day, &kDay, &zone.clockDayX, &zone.clockDayY},
        {t.hour, &kHour, &zone.clockHourX, &zone.clockHourY},
        {t.minute, &kMinute, &zone.clockMinuteX, &zone.clockMinuteY},
        {t.second, &kSecond, &zone.clockSecondX, &zone.clockSecondY},
    };
    for (const ElementSlot& s : elements) {
        // Parts that are not shown, or whose sample is not in this line, are skipped and their
        // zone fields keep their old values; on a date line the hour fields are left as they were.
        const int before = s.shown ? bytesBefore(sample, *s.sample) : -1;
        if (before < 0)
            continue;
        *s.x = x + c * before;
        *s.y = y;
    }
}

// The layout of a clock: the lines drawn and, written into the zone, the
// positions the controller draws the digits at. `fixed` receives the
// rectangle of the fixed text (empty when none is drawn).
struct ClockLines
{
    std::vector<DrawnLine> lines;
    QRect fixed;
};

ClockLines singleLine(ZoneRecord& zone, const ClockTexts& t, int mode, int S)
{
    const int c = S / 2;
    const QString& F = zone.clockFixedText;
    const QString sample = F + t.date.sample + t.week.sample + t.time.sample;
    // In download mode the mask is drawn, but positions are still searched in the sample; the two
    // have the same byte layout.
    const QString drawn = mode == ClockDownload ? F + t.date.mask + t.week.mask + t.time.mask : sample;
    ClockLines out;
    out.lines.push_back({drawn, zone.zoneInfoX, zone.zoneInfoY});
    // A fixed text made only of blanks gets no rectangle; the width is c per GBK byte.
    if (!F.trimmed().isEmpty())
        out.fixed = QRect(zone.zoneInfoX, zone.zoneInfoY, c * gbkLength(F), S);

    placeElements(zone, t, sample, zone.zoneInfoX, zone.zoneInfoY, c);
    if (t.weekday) {
        // If the weekday name lacks "星期", it is taken to follow the fixed text and the date.
        int before = bytesBefore(sample, kWeekPrefix);
        if (before < 0)
            before = gbkLength(F + t.date.sample);
        // The extra c * 4 skips the four bytes of "星期", so the position points at the day
        // character. With c = 8 and 10 bytes before it, that is zoneInfoX + 112.
        zone.clockWeekX = zone.zoneInfoX + c * 4 + c * before;
        zone.clockWeekY = zone.zoneInfoY;
        zone.clockWeekPos = zone.zoneInfoY;
    }
    if (t.hour || t.minute || t.second)
        zone.clockTimePos = zone.zoneInfoY;
    return out;
}

ClockLines multiLine(ZoneRecord& zone, const ClockTexts& t, int mode, int S)
{
    const int c = S / 2;
    enum Kind { Fixed, Date, Week, Time };
    struct Line
    {
        Kind kind;
        ClockGroup group;
    };
    std::vector<Line> lines;
    // Lines go top to bottom as fixed text, date, weekday, time, and each is present only when it
    // has something to show.
    if (!zone.clockFixedText.trimmed().isEmpty())
        lines.push_back({Fixed, {zone.clockFixedText, zone.clockFixedText}});
    if (t.year || t.month || t.day)
        lines.push_back({Date, t.date});
    if (t.weekday)
        lines.push_back({Week, t.week});
    if (t.hour || t.minute || t.second)
        lines.push_back({Time, t.time});

    // w is the widest line. Each line is centred in it: with w = 80 and a 40-wide line, x =
    // zoneInfoX + 20.
    int w = 0;
    for (const Line& line : lines)
        w = std::max(w, c * gbkLength(line.group.sample));

    ClockLines out;
    // The first line already sits one spacing below zoneInfoY.
    int y = zone.zoneInfoY + zone.zoneInfoSpacing;
    for (const Line& line : lines) {
        const int width = c * gbkLength(line.group.sample);
        const int x = zone.zoneInfoX + (w - width) / 2;
        out.lines.push_back({mode == ClockDownload ? line.group.mask : line.group.sample, x, y});
        switch (line.kind) {
        case Fixed:
            out.fixed = QRect(x, y, width, S);
            // The line after the fixed text touches it.
            y = zone.zoneInfoY + S + zone.zoneInfoSpacing;
            continue;
        case Week:
            zone.clockWeekX = x + c * 4;
            zone.clockWeekY = y;
            zone.clockWeekPos = y;
            break;
        case Time:
            zone.clockTimePos = y;
            placeElements(zone, t, line.group.sample, x, y, c);
            break;
        case Date:
            placeElements(zone, t, line.group.sample, x, y, c);
            break;
        }
        y += S + zone.zoneInfoSpacing;
    }
    return out;
}

// Lays the clock out on a copy whose offsets and size a damaged record cannot
// push into overflowing arithmetic.
ZoneRecord clampedLayoutRecord(const ZoneRecord& zone)
{
    // Only size, info offsets and spacing are clamped; every other field is copied as it is.
    ZoneRecord layout = zone;
    layout.zoneWidth = std::clamp(zone.zoneWidth, 0, kMaxClockSide);
    layout.zoneHeight = std::clamp(zone.zoneHeight, 0, kMaxClockSide);
    layout.zoneInfoX = std::clamp(zone.zoneInfoX, -kMaxClockOffset, kMaxClockOffset);
    layout.zoneInfoY = std::clamp(zone.zoneInfoY, -kMaxClockOffset, kMaxClockOffset);
    layout.zoneInfoSpacing = std::clamp(zone.zoneInfoSpacing, -kMaxClockOffset, kMaxClockOffset);
    return layout;
}

ClockLines layClockOut(ZoneRecord& layout, const ClockTexts& t, int mode, int S)
{
    // A clockMultiLine of 0 selects one line; any other value selects one line per group.
    return layout.clockMultiLine == 0 ? singleLine(layout, t, mode, S) : multiLine(layout, t, mode, S);
}

} // namespace

QString weekdaySample(const QStringList& weekdayNames)
{
    return weekdayNames.isEmpty() ? QStringLiteral("星期六") : weekdayNames.last();
}

int clockDigitSize(int zoneFontSize)
{
    switch (zoneFontSize) {
    case 0:
        return 12;
    case 2:
        return 32;
    default:
        return 16;
    }
}

ClockTexts clockTexts(const ZoneRecord& zone, const QString& weekday)
{
    ClockTexts t;
    // Bits of clockOptions: 128 year, 64 month, 32 day, 16 weekday, 8 hour, 4 minute, 2 second.
    // For example, 200 turns on year, month and hour, because 200 % 128 = 72 and 72 % 64 = 8.
    const int v = zone.clockOptions;
    t.year = v >= 128;
    t.month = v % 128 >= 64;
    t.day = v % 64 >= 32;
    t.weekday = v % 32 >= 16;
    t.hour = v % 16 >= 8;
    t.minute = v % 8 >= 4;
    t.second = v % 4 >= 2;
    // A clockYearFormat of 0 gives four-digit years; any other value gives two-digit years.
    t.yearSample = zone.clockYearFormat == 0 ? QStringLiteral("2009") : QStringLiteral("09");

    buildDate(t, zone.clockStyle, t.date);
    buildTime(t, zone.clockStyle, zone.clockMultiLine != 0, t.time);
    if (t.weekday)
        t.week = {weekday, kWeekPrefix + blanks(2)};
    return t;
}

QImage renderClockImage(ZoneRecord& zone, int mode, const QStringList& weekdayNames)
{
    // The LED font substitutions are installed before any text is drawn.
    installLedFontSubstitutions();
    const int S = clockDigitSize(zone.zoneFontSize);
    const ClockTexts t = clockTexts(zone, weekdaySample(weekdayNames));
    // Layout runs on a clamped copy; the zone itself receives only the resulting positions, after
    // drawing.
    ZoneRecord layout = clampedLayoutRecord(zone);

    QImage image;
    if (layout.zoneWidth > 0 && layout.zoneHeight > 0)
        image = QImage(layout.zoneWidth, layout.zoneHeight, QImage::Format_RGB32);
    // When the zone has no size, lines are drawn into a 1x1 scratch image and the returned image
    // stays null.
    QImage scratch(1, 1, QImage::Format_RGB32); // positions are laid out even for a zone without size
    QImage& target = image.isNull() ? scratch : image;
    target.fill(ledBackColour(zone.zoneBackColour));

    const ClockLines drawn = layClockOut(layout, t, mode, S);
    {
        // Each line is drawn once, in one piece.
        LedLineWriter writer(target, zone.zoneFont == 0 ? kSongFont : kHeiFont, S,
                             ledTextColour(zone.zoneColour));
        for (const DrawnLine& line : drawn.lines)
            writer.drawLine(encodeGbkText(line.text), line.x, line.y);
    }
    copyClockPositions(layout, zone);
    return image;
}

std::vector<ClockPartPlace> clockPartPlaces(const ZoneRecord& zone, const QStringList& weekdayNames)
{
    const int S = clockDigitSize(zone.zoneFontSize);
    const int c = S / 2;
    const ClockTexts t = clockTexts(zone, weekdaySample(weekdayNames));
    ZoneRecord layout = clampedLayoutRecord(zone);
    // Preview mode writes positions only into the local copy, which keeps the zone const.
    const ClockLines drawn = layClockOut(layout, t, ClockPreview, S);

    std::vector<ClockPartPlace> places;
    // The fixed rectangle stays empty when the fixed text is blank.
    if (!drawn.fixed.isEmpty())
        places.push_back({ClockPart::FixedText, drawn.fixed});
    const struct
    {
        bool shown;
        ClockPart part;
        int x, y, bytes;
    } elements[] = {
        {t.year, ClockPart::Year, layout.clockYearX, layout.clockYearY, int(t.yearSample.size())},
        {t.month, ClockPart::Month, layout.clockMonthX, layout.clockMonthY, 2},
        {t.day, ClockPart::Day, layout.clockDayX, layout.clockDayY, 2},
        // The weekday's one full-width character after "星期".
        {t.weekday, ClockPart::Weekday, layout.clockWeekX, layout.clockWeekY, 2},
        {t.hour, ClockPart::Hour, layout.clockHourX, layout.clockHourY, 2},
        {t.minute, ClockPart::Minute, layout.clockMinuteX, layout.clockMinuteY, 2},
        {t.second, ClockPart::Second, layout.clockSecondX, layout.clockSecondY, 2},
    };
    for (const auto& e : elements) {
        if (e.shown)
            places.push_back({e.part, QRect(e.x, e.y, c * e.bytes, S)});
    }
    return places;
}

} // namespace dotsign
