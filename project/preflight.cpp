/*
 * Checks a project's records before anything is sent and collects findings. Each finding carries a
 * program and zone number, a severity, a fixed code and a message worded through this thread's
 * translate(). Checker holds references to the document and its screen and appends to one list in
 * a fixed order: the screen, then for each program its schedule, its zones by slot and finally
 * zone overlaps. Program and zone counts are clamped, so counts that are out of range in the file
 * never index past the stored records. The caption functions name programs and zones the same way
 * in every message.
 */
#include "project/preflight.h"

#include "project/databinding.h"
#include "project/gbk.h"
#include "project/zonefiles.h"

#include "project/messagecatalogue.h"
#include "project/scheduletext.h"

#include <QFileInfo>
#include <QRect>

namespace dotsign {

namespace {

class Checker
{
public:
    explicit Checker(const ProjectDocument& state) : m_state(state), m_screen(state.screen) {}

    QList<Finding> run()
    {
        checkScreen();
        // A programCount of 0 or less checks no programs; a count above kMaxPrograms is cut to it.
        for (int n = 1; n <= std::min(m_screen.programCount, kMaxPrograms); ++n) {
            const ProgramRecord& p = m_screen.program(n);
            checkSchedule(n, p);
            const int zones = std::clamp(p.zoneCount, 0, kZoneSlots);
            for (int slot = 1; slot <= zones; ++slot)
                checkZone(n, slot, p.zone(slot));
            checkOverlaps(n, p, zones);
        }
        return m_findings;
    }

private:
    void add(int program, int zone, Severity severity, const char* code, const QString& message)
    {
        m_findings.append(Finding{program, zone, severity, QString::fromLatin1(code), message});
    }

    void checkScreen()
    {
        // A width of 100 leaves 100 % 8 = 4 columns, and the message reports those 4.
        if (m_screen.screenWidth % 8 != 0)
            add(0, 0, Severity::Warning, "screen-width-not-multiple-of-8",
                translate("Preflight", "显示屏宽度 %1 不是 8 的倍数，最右边 %2 列不会发送到显示屏。")
                    .arg(m_screen.screenWidth)
                    .arg(m_screen.screenWidth % 8));
        if (!QFileInfo(extFileFolder(m_state).chopped(1)).isDir())
            add(0, 0, Severity::Warning, "extfile-missing",
                translate("Preflight", "项目文件夹中没有 ExtFile 文件夹，分区图片将在发送时创建。"));
    }

    void checkSchedule(int n, const ProgramRecord& p)
    {
        // Read as the download reads them: what passes here is what it sends.
        const auto start = parseScheduleDate(p.startDate);
        const auto end = parseScheduleDate(p.endDate);
        // An unreadable date is an error whether or not timed play is on. Dates in the wrong order
        // matter only when timedPlay > 0.
        if (!start || !end) {
            add(n, 0, Severity::Error, "schedule-date-invalid",
                translate("Preflight", "%1的起播或停播日期“%2”/“%3”不是有效的日期，发送会失败。")
                    .arg(programCaption(m_state, n), p.startDate, p.endDate));
        } else if (p.timedPlay > 0 && *end < *start) {
            add(n, 0, Severity::Error, "schedule-dates",
                translate("Preflight", "%1的停播日期 %2 早于起播日期 %3，定时播放时该节目不会播放。")
                    .arg(programCaption(m_state, n), p.endDate, p.startDate));
        }
        // All five time slots are parsed even when timed play is off. A slot that ends before it
        // starts is only a warning.
        for (int i = 0; i < 5; ++i) {
            const auto from = parseScheduleTime(p.slotStart[i]);
            const auto to = parseScheduleTime(p.slotStop[i]);
            if (!from || !to)
                add(n, 0, Severity::Error, "schedule-time-invalid",
                    translate("Preflight", "%1的第 %2 个时段“%3-%4”不是有效的时间，发送会失败。")
                        .arg(programCaption(m_state, n), QString::number(i + 1), p.slotStart[i],
                             p.slotStop[i]));
            else if (p.timedPlay > 0 && *to < *from)
                add(n, 0, Severity::Warning, "schedule-slot",
                    translate("Preflight", "%1的第 %2 个时段结束时间 %3 早于开始时间 %4。")
                        .arg(programCaption(m_state, n), QString::number(i + 1), p.slotStop[i],
                             p.slotStart[i]));
        }
    }

    void checkZone(int n, int slot, const ZoneRecord& z)
    {
        const QString where = zoneCaption(m_state, n, slot);
        // The size is checked first, so the screen bounds are tested only when the size is
        // positive. On a 128-wide screen, x 120 with width 16 reaches 136 and is an error.
        if (z.zoneWidth <= 0 || z.zoneHeight <= 0)
            add(n, slot, Severity::Error, "zone-empty-size",
                translate("Preflight", "%1的宽度或高度为 0（%2×%3），无法发送。")
                    .arg(where, QString::number(z.zoneWidth), QString::number(z.zoneHeight)));
        else if (z.zoneX < 0 || z.zoneY < 0 || z.zoneX + z.zoneWidth > m_screen.screenWidth ||
                 z.zoneY + z.zoneHeight > m_screen.screenHeight)
            add(n, slot, Severity::Error, "zone-outside-screen",
                translate("Preflight", "%1（%2,%3 %4×%5）超出了显示屏范围 %6×%7。")
                    .arg(where, QString::number(z.zoneX), QString::number(z.zoneY),
                         QString::number(z.zoneWidth), QString::number(z.zoneHeight),
                         QString::number(m_screen.screenWidth), QString::number(m_screen.screenHeight)));
        // The content is checked even when the zone's geometry failed.
        checkContent(n, slot, z, where);
    }

    void checkContent(int n, int slot, const ZoneRecord& z, const QString& where)
    {
        if (z.zoneType != ZoneText && z.zoneType != ZoneClock && z.zoneType != ZoneDocument) {
            add(n, slot, Severity::Error, "zone-type-unknown",
                translate("Preflight", "%1的分区类型 %2 无效，发送后该分区不显示。")
                    .arg(where, QString::number(z.zoneType)));
            // A zone of unknown type gets no further checks.
            return;
        }
        // A text zone is sent from its text in memory, so a text file the next
        // save will write is no fault; a zone without any file is not sent.
        const bool hasFile = !fileNamePart(z.zoneFile).isEmpty();
        // Only document zones need their file on disk; a text zone without a file on disk still
        // counts as having one when its name is set.
        const bool documentMissing = z.zoneType == ZoneDocument && hasFile &&
                                     !QFileInfo(resolveZoneFile(m_state, z.zoneFile)).isFile();
        if (!hasFile || documentMissing)
            add(n, slot, Severity::Error, "content-missing",
                translate("Preflight", "%1的内容文件“%2”不存在，发送后该分区不显示。")
                    .arg(where, fileNamePart(z.zoneFile)));
        // A clock zone's fixed text is checked for GBK characters, and then the clock zone's
        // checks end.
        if (z.zoneType == ZoneClock)
            checkShowable(n, slot, z.clockFixedText, where);
        if (z.zoneType != ZoneText)
            return;
        if (hasFile && !fileNamePart(z.zoneFile).endsWith(QLatin1String(".txt")))
            add(n, slot, Severity::Warning, "text-not-txt",
                translate("Preflight", "%1的文件“%2”不是 .txt 文件，发送时该分区为空。")
                    .arg(where, fileNamePart(z.zoneFile)));
        // A zone fed by a data file is checked with the data as it is now.
        QString text = z.zoneText;
        if (z.binding.isBound()) {
            const BoundText bound = resolveBoundText(m_state, z);
            if (!bound.ok) {
                // The finding uses the code from the data binding, and the zone's saved text is
                // checked in place of the bound text.
                m_findings.append(Finding{
                    n, slot, Severity::Error, bound.code,
                    translate("Preflight", "%1：%2 发送时显示分区保存的文字。").arg(where, bound.error)});
            } else {
                text = bound.text;
            }
        }
        // Text made up only of blanks counts as empty.
        if (text.trimmed().isEmpty())
            add(n, slot, Severity::Warning, "text-empty", translate("Preflight", "%1没有文字。").arg(where));
        checkShowable(n, slot, text, where);
    }

    // The characters the text editor warns of: the sign shows each as "?".
    void checkShowable(int n, int slot, const QString& text, const QString& where)
    {
        const QString outside = charactersOutsideGbk(text);
        if (!outside.isEmpty())
            add(n, slot, Severity::Error, "text-outside-gbk",
                translate("Preflight", "%1中的字符“%2”无法发送到控制卡，会显示为“?”。").arg(where, outside));
    }

    void checkOverlaps(int n, const ProgramRecord& p, int zones)
    {
        // Each pair is compared once with a < b, and the finding is placed on zone b. Zones with
        // zero or negative size give invalid rectangles and are skipped. Zone 1 at (0,0 64×16) and
        // zone 2 at (32,0 64×16) overlap.
        for (int a = 1; a <= zones; ++a)
            for (int b = a + 1; b <= zones; ++b) {
                const ZoneRecord& za = p.zone(a);
                const ZoneRecord& zb = p.zone(b);
                const QRect ra(za.zoneX, za.zoneY, za.zoneWidth, za.zoneHeight);
                const QRect rb(zb.zoneX, zb.zoneY, zb.zoneWidth, zb.zoneHeight);
                if (ra.isValid() && rb.isValid() && ra.intersects(rb))
                    add(n, b, Severity::Warning, "zones-overlap",
                        translate("Preflight", "%1的分区%2与分区%3重叠，重叠部分显示分区%3的内容。")
                            .arg(programCaption(m_state, n), QString::number(a), QString::number(b)));
            }
    }

    // References only: the Checker must not outlive the document, which is why checkProjectRecords
    // uses a temporary.
    const ProjectDocument& m_state;
    const ScreenRecord& m_screen;
    QList<Finding> m_findings;
};

} // namespace

QList<Finding> checkProjectRecords(const ProjectDocument& state)
{
    return Checker(state).run();
}

QString programCaption(const ProjectDocument& state, int n)
{
    const QString stored = state.program(n).programName;
    // An empty name, or a name equal to the default "节目n" text for this n, is replaced by the
    // translated default; any other name is shown as stored.
    if (stored.isEmpty() || stored == QStringLiteral("节目%1").arg(n))
        return translate("Preflight", "节目%1").arg(n);
    return stored;
}

QString zoneCaption(const ProjectDocument& state, int n, int slot)
{
    return translate("Preflight", "%1 分区%2").arg(programCaption(state, n), QString::number(slot));
}

QString severityCaption(Severity severity)
{
    return severity == Severity::Error ? translate("Preflight", "错误") : translate("Preflight", "警告");
}

} // namespace dotsign
