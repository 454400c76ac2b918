#include "download/linebreakcheck.h"

#include "project/databinding.h"
#include "project/messagecatalogue.h"
#include "render/gbktext.h"
#include "render/textrender.h"

namespace dotsign {

namespace {

bool isBreak(const GbkCharacter& ch)
{
    return ch.text == QLatin1String("\r") || ch.text == QLatin1String("\n");
}

// A break is harmless when nothing but breaks follows it on its line: the
// blanks fill the line's end and the text goes on at the next line's start.
bool breaksEndTheirLines(const GbkText& text, const std::vector<TextLine>& lines)
{
    for (const TextLine& line : lines) {
        bool broken = false;
        for (int i = 0; i < line.characterCount; ++i) {
            const bool lineBreak = isBreak(text.characters[size_t(line.firstCharacter + i)]);
            if (broken && !lineBreak)
                return false;
            broken |= lineBreak;
        }
    }
    return true;
}

// Line breaks at the very start of a line push its text right.
bool lineStartsWithBreak(const GbkText& text, const std::vector<TextLine>& lines)
{
    for (size_t k = 1; k < lines.size(); ++k) {
        const TextLine& line = lines[k];
        if (line.characterCount > 0 && isBreak(text.characters[size_t(line.firstCharacter)]) &&
            !isBreak(text.characters[size_t(line.firstCharacter - 1)]))
            return true;
    }
    return false;
}

} // namespace

bool lineBreaksShowAsBlanks(const ZoneRecord& zone, const QString& text)
{
    // Breaks after the last character leave blanks nobody sees.
    QString shown = text;
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    if (!shown.contains(QLatin1Char('\r')) && !shown.contains(QLatin1Char('\n')))
        return false;
    // A strip runs the whole text along one line, and couplet text fills
    // cell after cell: every break inside the text shows there.
    if (stripScrollMode(zone) != 0 || zone.clockYearFormat > 0)
        return true;
    const GbkText gbk = encodeGbkText(shown);
    const int leds = ledSizeForText(ledSizeTexts().value(zone.zoneFontSize)).leds;
    const std::vector<TextLine> lines = breakTextLines(gbk, bytesPerLine(zone.zoneWidth, leds));
    return !breaksEndTheirLines(gbk, lines) || lineStartsWithBreak(gbk, lines);
}

QList<Finding> checkLineBreaks(const ProjectDocument& state, int n, int slot)
{
    const ZoneRecord& zone = state.zone(n, slot);
    if (zone.zoneType != ZoneText || !lineBreaksShowAsBlanks(zone, shownZoneText(state, zone)))
        return {};
    const QString where = zoneCaption(state, n, slot);
    return {Finding{
        n, slot, Severity::Warning, QStringLiteral("text-line-break"),
        translate("Preflight",
                  "%1的文字中有换行：显示屏不按换行分行，每个换行显示为两个空白字位，后面的文字接着显示。")
            .arg(where)}};
}

} // namespace dotsign
