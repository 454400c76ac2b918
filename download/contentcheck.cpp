/*
 * Runs the pre-flight check that needs a render: checkProject starts from the record checks and
 * then looks at every program as renderScreen left it. A copy of the project takes each rendered
 * program record, so zone heights and clock positions are judged as they will be sent. ZoneChecker
 * then inspects one rendered zone at a time for cut content, fixed pauses with unseen pages,
 * clocks past the zone's edges and text that does not fit. Line-break, page and storage checks are
 * added per program and for the whole screen. Each finding carries its program, zone, severity, a
 * stable code and a translated message.
 */
#include "download/contentcheck.h"

#include "download/download.h"
#include "download/linebreakcheck.h"
#include "download/pagecheck.h"
#include "download/programrender.h"
#include "download/programstream.h"
#include "download/sendtime.h"
#include "project/messagecatalogue.h"
#include "render/clockrender.h"
#include "render/ledplanes.h"
#include "render/textrender.h"
#include "render/zonerender.h"

#include <memory>

namespace dotsign {

namespace {

constexpr int kFixedStay = 255; // "固定不动": the first page stays for good

// Program and zone 0 are used for findings about the whole screen.
void add(QList<Finding>& out, int program, int zone, Severity severity, const char* code,
         const QString& message)
{
    out.append(Finding{program, zone, severity, QString::fromLatin1(code), message});
}

// The translated name of a clock part, joined into the clock-too-low and clock-too-wide messages.
QString partName(ClockPart part)
{
    switch (part) {
    case ClockPart::FixedText:
        return translate("Preflight", "固定文字");
    case ClockPart::Year:
        return translate("Preflight", "年");
    case ClockPart::Month:
        return translate("Preflight", "月");
    case ClockPart::Day:
        return translate("Preflight", "日");
    case ClockPart::Weekday:
        return translate("Preflight", "星期");
    case ClockPart::Hour:
        return translate("Preflight", "时");
    case ClockPart::Minute:
        return translate("Preflight", "分");
    case ClockPart::Second:
        return translate("Preflight", "秒");
    }
    return QString();
}

// Holds references to the project copy, the zone and the output list, so it must not outlive them;
// it is built and run once per rendered zone.
class ZoneChecker
{
public:
    ZoneChecker(const ProjectDocument& state, int n, int slot, QList<Finding>& out)
        : m_state(state), m_n(n), m_slot(slot), m_zone(state.zone(n, slot)), m_out(out),
          m_where(zoneCaption(state, n, slot))
    {}

    void run(const RenderedZone& rendered)
    {
        // A zone the render already reported as cut gets one error and no further checks.
        if (!rendered.note.isEmpty()) {
            add(m_out, m_n, m_slot, Severity::Error, "content-cut",
                translate("Preflight", "%1：%2 超出部分不会发送。").arg(m_where, rendered.note));
            return;
        }
        // A zone the download leaves out has nothing to look wrong.
        if (!rendered.rendered || m_zone.zoneWidth <= 0 || m_zone.zoneHeight <= 0)
            return;
        checkFixedPause();
        if (m_zone.zoneType == ZoneClock)
            checkClock();
        else if (m_zone.zoneType == ZoneText)
            checkText();
    }

private:
    // Rounds up: content 33 rows high in a zone of 16 gives (33 + 15) / 16 = 3 pages. It requires
    // zoneHeight > 0, which run() ensures before any check calls it.
    int pages() const { return (m_zone.zoneInfoHeight + m_zone.zoneHeight - 1) / m_zone.zoneHeight; }

    void warn(const char* code, const QString& message)
    {
        add(m_out, m_n, m_slot, Severity::Warning, code, message);
    }

    void checkFixedPause()
    {
        // With a fixed pause only the first page is ever shown, so more than one page means the
        // rest are never seen.
        if (m_zone.zoneStay == kFixedStay && pages() > 1)
            warn("fixed-pause-pages",
                 translate("Preflight",
                           "%1设为“固定不动”，但内容有 %2 页：显示屏只显示第 1 页，后面的页不会显示。")
                     .arg(m_where, QString::number(pages())));
    }

    // The controller draws the digits where the program index says, and the
    // zone cuts off whatever lies beyond its edges.
    void checkClock()
    {
        QStringList wide, low;
        int right = 0, bottom = 0;
        // right and bottom track the furthest edge over all parts, so the message gives the size
        // the whole clock needs, while wide and low list only the parts that overflow.
        for (const ClockPartPlace& place : clockPartPlaces(m_zone, weekdayNamesSundayFirst())) {
            const QRect& r = place.rect;
            right = std::max(right, r.x() + r.width());
            bottom = std::max(bottom, r.y() + r.height());
            if (r.x() + r.width() > m_zone.zoneWidth)
                wide << partName(place.part);
            if (r.y() + r.height() > m_zone.zoneHeight)
                low << partName(place.part);
        }
        const QString separator = translate("Preflight", "、");
        if (!low.isEmpty())
            warn("clock-too-low",
                 translate("Preflight",
                           "%1的时钟文字需要 %2 行高，分区只有 %3 行：显示屏上%4只显示上面一部分或不显示。")
                     .arg(m_where, QString::number(bottom), QString::number(m_zone.zoneHeight),
                          low.join(separator)));
        if (!wide.isEmpty())
            warn("clock-too-wide",
                 translate("Preflight",
                           "%1的时钟文字需要 %2 点宽，分区只有 %3 点：显示屏上%4显示不全或不显示。")
                     .arg(m_where, QString::number(right), QString::number(m_zone.zoneWidth),
                          wide.join(separator)));
    }

    void checkText()
    {
        const ProjectDocument& state = m_state;
        const ZoneRecord& z = m_zone;
        // Text is cut silently where the frames end.
        if (state.hw.screenHeight > 0) {
            // The zone's share of the rows the frames carry: a zone half the screen's height may
            // hold half of kUsedRows content rows before the rest is dropped.
            const int limit = z.zoneHeight * LedPlanes::kUsedRows / state.hw.screenHeight;
            if (z.zoneInfoHeight >= limit)
                add(m_out, m_n, m_slot, Severity::Error, "content-cut",
                    translate("Preflight", "%1的文字太长，超出 %2 行的部分不会发送。")
                        .arg(m_where, QString::number(limit)));
        }
        // The glyph height in LEDs for the zone's font size setting.
        const int leds = ledSizeForText(ledSizeTexts().value(z.zoneFontSize)).leds;
        if (leds > z.zoneHeight || leds > z.zoneWidth) {
            warn("text-larger-than-zone",
                 translate("Preflight", "%1的字高 %2 点大于分区（%3×%4），文字显示不全。")
                     .arg(m_where, QString::number(leds), QString::number(z.zoneWidth),
                          QString::number(z.zoneHeight)));
            // Text already too large for the zone makes the line-cut check below meaningless, so
            // it is skipped.
            return;
        }
        // Lines of S rows stacked from the top of the content meet the page
        // boundaries only when the zone is a whole number of lines high; a
        // single-line zone centres each line in its own page instead.
        const bool paged = stripScrollMode(z) == 0 && z.zonePlainText != 1;
        // A zone 20 high with 16-LED text gives 20 % 16 = 4, so with more than one page some lines
        // are split across a page boundary; 32 high would give 0 and no warning.
        if (paged && z.zoneHeight % leds != 0 && pages() > 1)
            warn("text-lines-cut",
                 translate("Preflight",
                           "%1高 %2 点，不是字高 %3 点的整数倍：翻页时有的文字行被上下切开，分在两页显示。")
                     .arg(m_where, QString::number(z.zoneHeight), QString::number(leds)));
    }

    const ProjectDocument& m_state;
    int m_n;
    int m_slot;
    const ZoneRecord& m_zone;
    QList<Finding>& m_out;
    QString m_where;
};

} // namespace

QList<Finding> checkProject(const ProjectDocument& project, const ScreenRendering& rendering,
                            const MessageCatalogue& language)
{
    const MessageScope scope(language);
    // Record checks come first, so the rendering findings follow them in the list.
    QList<Finding> out = checkProjectRecords(project);
    // The count is clamped so a negative or oversized program count in the record cannot drive the
    // screen-empty check.
    const int programs = std::clamp(project.screen.programCount, 0, kMaxPrograms);
    if (programs > 0 && !screenCanShowPrograms(project))
        add(out, 0, 0, Severity::Error, "screen-empty-size",
            translate("Preflight", "%1发送会失败。").arg(screenWithoutSizeMessage(project)));
    // The zones are looked at as the render left them.
    ProjectDocument state = project;
    // The rendered records can differ from the project's (content heights, clock positions), and
    // every later check must see what will be sent.
    for (const ProgramRendering& program : rendering.programs)
        state.program(program.content.number) = program.content.record;
    qint64 storage = 0;
    for (const ProgramRendering& program : rendering.programs) {
        const int n = program.content.number;
        for (const RenderedZone& zone : program.zones) {
            ZoneChecker(state, n, zone.slot, out).run(zone);
            // Line breaks are checked only in zones the render produced.
            if (zone.rendered)
                out += checkLineBreaks(state, n, zone.slot);
        }
        out += checkProgramPages(state, program);
        // Programs without a shape add nothing to the storage total.
        if (const auto shape = programShape(state, n))
            storage += estimateProgram(*shape, 9600).wireBytes;
    }
    // A storage size of 0 or less means no limit is known, so no check is made.
    if (state.screen.storageSize > 0 && storage > state.screen.storageSize)
        add(out, 0, 0, Severity::Error, "storage-exceeded",
            translate("Preflight",
                      "全部节目共 %1 字节，超过了控制卡的存储容量 %2 字节，后面的节目可能无法保存。")
                .arg(storage)
                .arg(state.screen.storageSize));
    return out;
}

QList<Finding> checkProject(const ProjectDocument& project, const MessageCatalogue& language)
{
    // The planes live on the heap and only for this render.
    const auto planes = std::make_unique<LedPlanes>();
    return checkProject(project, renderScreen(project, *planes), language);
}

} // namespace dotsign
