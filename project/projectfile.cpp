/*
 * Reads and writes the project INI file through a single walk over its keys. The visit functions
 * and ProgramWalk fix each key's section, name, default and order, and Loader, Saver and KeyFinder
 * are the visitors that read, write or index that walk. Loader stops at the first value that is
 * not an integer; Saver stages every text zone's file and the project file in one FileTransaction
 * and commits them together. KeyFinder maps field addresses to their keys so that writeProjectKeys
 * can rewrite a few keys in place. Both LoadProject and SaveProject first complete any interrupted
 * save recorded in the journal beside the project file.
 */
#include "project/projectfile.h"

#include "project/atomicfile.h"
#include "project/databinding.h"
#include "project/gbk.h"
#include "project/inifile.h"
#include "project/linksettings.h"
#include "project/preflight.h"
#include "project/zonefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <limits>

namespace dotsign {

namespace {

const QString kScreenSection = QStringLiteral("显示屏参数");
// Index 0 is empty so that slot numbers index the table directly.
const char* const kSlotPrefix[kZoneSlots + 1] = {"", "上", "左", "右", "下"};

// One walk over the keys of the file in the order they are written; the loader
// and the saver are two visitors of the same walk, so the two can never
// disagree on a key name, a default or an order.
class KeyVisitor
{
public:
    virtual ~KeyVisitor() = default;
    // def is the value used when the key is absent; only the loader uses it.
    virtual void number(const QString& section, const QString& key, int& field, int def) = 0;
    virtual void byte(const QString& section, const QString& key, uint8_t& field, int def) = 0;
    virtual void text(const QString& section, const QString& key, QString& field, const QString& def) = 0;
    // A zone's content file: a text key that the loader follows to the zone's
    // text and the saver points at the text file it writes.
    virtual void zoneFile(const QString& section, const QString& key, int program, int slot, ZoneRecord& zone,
                          const QString& def)
    {
        Q_UNUSED(program);
        Q_UNUSED(slot);
        text(section, key, zone.zoneFile, def);
    }
    // Only Loader and Saver can stop; KeyFinder never does.
    virtual bool stopped() const { return false; }
    // The loader reads the per-slot blocks 1..4 before the clock positions;
    // the file holds the clock positions between slots 2 and 3.
    virtual bool readingOrder() const = 0;
};

// Program counts, the unit board and the network link are visited separately, so a load can skip
// these screen keys for a file that is not "Project.kvp" yet still read its counts.
void visitScreen(KeyVisitor& v, ScreenRecord& s)
{
    const QString& p = kScreenSection;
    v.text(p, QStringLiteral("显示屏"), s.screenName, QStringLiteral("显示屏-1"));
    v.number(p, QStringLiteral("显示屏宽度"), s.screenWidth, 128);
    v.number(p, QStringLiteral("显示屏高度"), s.screenHeight, 32);
    v.number(p, QStringLiteral("显示屏颜色类型"), s.colourType, 0);
    v.number(p, QStringLiteral("显示屏灰度"), s.greyLevel, 0);
    v.text(p, QStringLiteral("控制卡型号"), s.cardModel, QStringLiteral("A类卡"));
    v.number(p, QStringLiteral("控制卡地址"), s.cardAddress, 1);
    v.byte(p, QStringLiteral("开机时间小时"), s.powerOnHour, 7);
    v.byte(p, QStringLiteral("开机时间分钟"), s.powerOnMinute, 0);
    v.byte(p, QStringLiteral("关机时间小时"), s.powerOffHour, 7);
    v.byte(p, QStringLiteral("关机时间分钟"), s.powerOffMinute, 0);
    v.byte(p, QStringLiteral("白天亮度"), s.dayBrightness, 150);
    v.byte(p, QStringLiteral("晚上亮度"), s.nightBrightness, 150);
    v.byte(p, QStringLiteral("白天亮度时间小时"), s.dayBrightnessHour, 7);
    v.byte(p, QStringLiteral("白天亮度时间分钟"), s.dayBrightnessMinute, 0);
    v.byte(p, QStringLiteral("晚上亮度时间小时"), s.nightBrightnessHour, 19);
    v.byte(p, QStringLiteral("晚上亮度时间分钟"), s.nightBrightnessMinute, 0);
    v.number(p, QStringLiteral("u盘"), s.usbDiskMode, 0);
    v.number(p, QStringLiteral("颜色阀值"), s.colourThreshold, 127);
    v.number(p, QStringLiteral("刷新频率"), s.refreshRate, 100);
    v.number(p, QStringLiteral("数据逻辑"), s.dataLogic, 1);
    v.number(p, QStringLiteral("OE逻辑"), s.oeLogic, 1);
    v.text(QStringLiteral("显示屏串口"), QStringLiteral("串口"), s.serialPort, QStringLiteral("COM1"));
    v.number(QStringLiteral("显示屏串口"), QStringLiteral("波特率"), s.baudRate, 4800);
    v.number(QStringLiteral("显示屏信息存储"), QStringLiteral("存储信息大小"), s.storageSize, 409600);
    v.number(QStringLiteral("已占用信息存储"), QStringLiteral("已占用存储大小"), s.storageUsed, 0);
    v.text(QStringLiteral("上电显示"), QStringLiteral("上电LOGON"), s.powerOnText,
           QStringLiteral("ZORVA LED显示屏"));
    v.text(QStringLiteral("用户信息"), QStringLiteral("用户名"), s.userName, QStringLiteral("735"));
    v.text(QStringLiteral("用户信息"), QStringLiteral("密码"), s.password, QStringLiteral("735"));
    v.number(QStringLiteral("通讯方式"), QStringLiteral("通讯类型"), s.linkType, 0);
}

// The network link lives in a section of its own, written only once the
// operator has given a network address (or the file already has the
// section): the files of screens on a serial port stay as they always were.
const QString kNetworkSection = QStringLiteral("网络通讯");

void visitNetworkLink(KeyVisitor& v, ScreenRecord& s)
{
    v.text(kNetworkSection, QStringLiteral("主机"), s.networkHost, QString());
    v.number(kNetworkSection, QStringLiteral("端口"), s.networkPort, 0);
    v.text(kNetworkSection, QStringLiteral("协议"), s.networkProtocol, QStringLiteral("tcp"));
    v.text(kNetworkSection, QStringLiteral("查找地址"), s.searchAddresses, QString());
}

// An existing host key counts even when its value is empty, so a file that has the section once
// keeps getting it.
bool writesNetworkLink(const IniFile& ini, const ScreenRecord& s)
{
    return !s.networkHost.isEmpty() || !s.searchAddresses.isEmpty() ||
           ini.value(kNetworkSection, QStringLiteral("主机")).has_value();
}

void visitProgramCounts(KeyVisitor& v, ScreenRecord& s)
{
    v.number(kScreenSection, QStringLiteral("当前节目数"), s.programCount, 0);
    v.number(kScreenSection, QStringLiteral("最大节目数"), s.maxPrograms, 16);
}

void visitUnitBoard(KeyVisitor& v, ScreenRecord& s)
{
    v.number(kScreenSection, QStringLiteral("单元板接口类型"), s.unitBoardType, 0);
}

struct ProgramWalk
{
    KeyVisitor& v;
    ProgramRecord& p;
    int n;
    QString section;
    int screenWidth;
    QString projectDir;

    void zoneBlock(int slot)
    {
        // Indexed by slot with index 0 unused: slot 3 defaults to X 64, Y 16.
        static const int defX[] = {0, 0, 0, 64, 0};
        static const int defY[] = {0, 0, 16, 16, 32};
        ZoneRecord& z = p.zone(slot);
        const QString pre = QString::fromUtf8(kSlotPrefix[slot]);
        // Slots 2 and 3 default to 64 wide; slots 1 and 4 to the full screen width, e.g. 128.
        const int defWidth = (slot == 2 || slot == 3) ? 64 : screenWidth;
        v.number(section, pre + QStringLiteral("分区标志"), z.zoneFlag, 0);
        v.number(section, pre + QStringLiteral("分区类型"), z.zoneType, 0);
        v.number(section, pre + QStringLiteral("分区起点X"), z.zoneX, defX[slot]);
        v.number(section, pre + QStringLiteral("分区起点Y"), z.zoneY, defY[slot]);
        v.number(section, pre + QStringLiteral("分区高度"), z.zoneHeight, 16);
        v.number(section, pre + QStringLiteral("分区信息高度"), z.zoneInfoHeight, 16);
        v.number(section, pre + QStringLiteral("分区纯文本"), z.zonePlainText, 0);
        v.number(section, pre + QStringLiteral("分区宽度"), z.zoneWidth, defWidth);
        // This key comes after the zone type of the same block, so the loader's zoneFile already
        // sees this slot's loaded zoneType when it decides whether to read text.
        v.zoneFile(section, pre + QStringLiteral("分区文件"), n, slot, z,
                   projectDir + QStringLiteral("Test.kvf"));
        v.number(section, pre + QStringLiteral("分区播放方式"), z.zoneEffect, 1);
        v.number(section, pre + QStringLiteral("分区播放前清场"), z.zoneClearFirst, 1);
        v.number(section, pre + QStringLiteral("分区播放速度"), z.zoneSpeed, 3);
        v.number(section, pre + QStringLiteral("分区停留时间"), z.zoneStay, 4);
    }

    // Keys carry the slot number as a suffix, e.g. slot 3 writes the "字体3" key.
    void perSlotBlock(int m)
    {
        ZoneRecord& z = p.zone(m);
        const QString s = QString::number(m);
        v.text(section, QStringLiteral("时钟固定文本") + s, z.clockFixedText, QString());
        v.number(section, QStringLiteral("字体") + s, z.zoneFont, 0);
        v.number(section, QStringLiteral("字体大小") + s, z.zoneFontSize, 1);
        v.number(section, QStringLiteral("背景颜色") + s, z.zoneBackColour, 4);
        v.number(section, QStringLiteral("颜色") + s, z.zoneColour, 1);
        v.number(section, QStringLiteral("时钟风格") + s, z.clockStyle, 0);
        v.number(section, QStringLiteral("信息位置x") + s, z.zoneInfoX, 0);
        v.number(section, QStringLiteral("信息位置y") + s, z.zoneInfoY, 0);
        v.number(section, QStringLiteral("信息间距") + s, z.zoneInfoSpacing, 0);
        v.number(section, QStringLiteral("星期位置") + s, z.clockWeekPos, 0);
        v.number(section, QStringLiteral("时分位置") + s, z.clockTimePos, 16);
        v.number(section, QStringLiteral("年星时选项") + s, z.clockOptions, 14);
        v.number(section, QStringLiteral("年格式") + s, z.clockYearFormat, 1);
        v.number(section, QStringLiteral("多行") + s, z.clockMultiLine, 1);
    }

    // Fourteen keys per slot, all defaulting to 0, are built from the table below with the slot
    // number appended.
    void clockPositions()
    {
        for (int m = 1; m <= kZoneSlots; ++m) {
            ZoneRecord& z = p.zone(m);
            const QString s = QString::number(m);
            const std::pair<const char*, int*> keys[] = {
                {"时钟年X坐标", &z.clockYearX},   {"时钟年Y坐标", &z.clockYearY},
                {"时钟月X坐标", &z.clockMonthX},  {"时钟月Y坐标", &z.clockMonthY},
                {"时钟日X坐标", &z.clockDayX},    {"时钟日Y坐标", &z.clockDayY},
                {"时钟时X坐标", &z.clockHourX},   {"时钟时Y坐标", &z.clockHourY},
                {"时钟分X坐标", &z.clockMinuteX}, {"时钟分Y坐标", &z.clockMinuteY},
                {"时钟秒X坐标", &z.clockSecondX}, {"时钟秒Y坐标", &z.clockSecondY},
                {"时钟星期X坐标", &z.clockWeekX}, {"时钟星期Y坐标", &z.clockWeekY},
            };
            for (const auto& [key, field] : keys)
                v.number(section, QString::fromUtf8(key) + s, *field, 0);
        }
    }

    void tail()
    {
        v.number(section, QStringLiteral("定时播放"), p.timedPlay, 0);
        v.number(section, QStringLiteral("播放模式"), p.playMode, 0);
        static const char* const starts[5] = {"00:00:00", "05:00:00", "08:00:00", "17:30:00", "22:00:00"};
        static const char* const stops[5] = {"05:00:00", "08:00:00", "17:30:00", "22:00:00", "23:59:59"};
        for (int i = 0; i < 5; ++i)
            v.text(section, QStringLiteral("播放时间%1").arg(i + 1), p.slotStart[i],
                   QLatin1String(starts[i]));
        for (int i = 0; i < 5; ++i)
            v.text(section, QStringLiteral("停放时间%1").arg(i + 1), p.slotStop[i], QLatin1String(stops[i]));
        for (int i = 0; i < 5; ++i)
            v.number(section, QStringLiteral("播放音量%1").arg(i + 1), p.slotVolume[i], 0);
        v.number(section, QStringLiteral("播放性别"), p.voiceGender, 0);
        v.text(section, QStringLiteral("起播时间"), p.startDate, QStringLiteral("2009-05-05"));
        v.text(section, QStringLiteral("停播时间"), p.endDate, QStringLiteral("2009-05-05"));
        static const char* const days[7] = {"星期一", "星期二", "星期三", "星期四",
                                            "星期五", "星期六", "星期日"};
        for (int d = 0; d < 7; ++d)
            v.number(section, QString::fromUtf8(days[d]), p.weekdays[d], 1);
    }

    void run()
    {
        // The default id is n - 1, matching initProgram.
        v.byte(section, QStringLiteral("节目ID"), p.programId, n - 1);
        v.text(section, QStringLiteral("节目名"), p.programName, QStringLiteral("节目%1").arg(n));
        v.number(section, QStringLiteral("分区数量"), p.zoneCount, 1);
        v.number(section, QStringLiteral("节目分区模板"), p.layoutTemplate, 1);
        zoneBlock(1);
        // Values are looked up by key, so order changes only which error is met first when loading
        // and where new keys land when saving, since keys the file lacks are added at the end of
        // their section in call order.
        if (v.readingOrder()) {
            for (int m = 1; m <= kZoneSlots; ++m)
                perSlotBlock(m);
            clockPositions();
        } else {
            perSlotBlock(1);
            perSlotBlock(2);
            clockPositions();
            perSlotBlock(3);
            perSlotBlock(4);
        }
        // Slot 1's zone block was visited first; the other slots' zone blocks follow the per-slot
        // and clock blocks.
        for (int slot = 2; slot <= kZoneSlots; ++slot)
            zoneBlock(slot);
        tail();
    }
};

// Program n, counted from 1, lives in section "节目n".
QString programSection(int n)
{
    return QStringLiteral("节目%1").arg(n);
}

// After the first bad number every later call does nothing, so fields keep what was read before or
// the defaults set before loading.
class Loader : public KeyVisitor
{
public:
    Loader(const IniFile& ini, const ProjectDocument& doc, ProjectLoadNotes& notes)
        : m_ini(ini), m_doc(doc), m_notes(notes)
    {}

    bool readingOrder() const override { return true; }
    bool stopped() const override { return !m_status.ok; }
    const Status& status() const { return m_status; }

    void number(const QString& section, const QString& key, int& field, int def) override
    {
        // No value is returned after a stop or a bad number, leaving the field untouched.
        if (const auto v = integer(section, key, def))
            field = *v;
    }
    void byte(const QString& section, const QString& key, uint8_t& field, int def) override
    {
        if (const auto v = integer(section, key, def))
            field = static_cast<uint8_t>(static_cast<unsigned>(*v) & 0xFFu); // the low 8 bits, as stored
    }
    void text(const QString& section, const QString& key, QString& field, const QString& def) override
    {
        // Text values never fail the load; an absent key gives def.
        if (!stopped())
            field = m_ini.readString(section, key, def);
    }
    void zoneFile(const QString& section, const QString& key, int, int slot, ZoneRecord& z,
                  const QString& def) override
    {
        text(section, key, z.zoneFile, def);
        // Zones of other types keep only their file name.
        if (stopped() || z.zoneType != ZoneText)
            return;
        bool exists = false;
        // The notes keep the slot of the last file found over all programs read: if program 1 slot
        // 2 and program 2 slot 1 both have files, lastTextZone ends as 1.
        z.zoneText = readZoneTextFile(resolveZoneFile(m_doc, z.zoneFile), &exists);
        if (exists)
            m_notes.lastTextZone = slot;
    }

private:
    // The value is parsed in base 10 into a 64-bit integer and range-checked, so "3000000000" or
    // "12abc" fails the load rather than being cut down.
    std::optional<int> integer(const QString& section, const QString& key, int def)
    {
        if (stopped())
            return std::nullopt;
        const auto raw = m_ini.value(section, key);
        if (!raw)
            return def;
        bool ok = false;
        const qlonglong v = raw->toLongLong(&ok, 10);
        if (ok && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
        // The message names the file in native separators together with the section, key and raw
        // value.
        m_status = Status::failure(
            QCoreApplication::translate(
                "ProjectFile", "项目文件 %1 已损坏：[%2] 中的“%3”的值“%4”不是有效的整数。项目没有完全打开。")
                .arg(QDir::toNativeSeparators(m_ini.path()), section, key, *raw),
            QCoreApplication::translate("ProjectFile", "错误"));
        return std::nullopt;
    }

    const IniFile& m_ini;
    const ProjectDocument& m_doc;
    ProjectLoadNotes& m_notes;
    Status m_status;
};

// Every key is written from the field, whatever its default.
class Saver : public KeyVisitor
{
public:
    Saver(IniFile& ini, const ProjectDocument& doc, FileTransaction& files)
        : m_ini(ini), m_doc(doc), m_files(files)
    {}

    bool readingOrder() const override { return false; }
    bool stopped() const override { return !m_status.ok; }
    const Status& status() const { return m_status; }

    void number(const QString& section, const QString& key, int& field, int) override
    {
        m_ini.writeString(section, key, QString::number(field));
    }
    void byte(const QString& section, const QString& key, uint8_t& field, int) override
    {
        m_ini.writeString(section, key, QString::number(field));
    }
    void text(const QString& section, const QString& key, QString& field, const QString&) override
    {
        m_ini.writeString(section, key, field);
    }
    // A text zone's text goes to its own file, which the key then names.
    void zoneFile(const QString& section, const QString& key, int program, int slot, ZoneRecord& z,
                  const QString& def) override
    {
        // Non-text zones keep their stored file name; after a failure the key is still written,
        // but the INI is never staged.
        if (z.zoneType != ZoneText || stopped()) {
            text(section, key, z.zoneFile, def);
            return;
        }
        // GBK has no code for some characters; writing them would put "?"
        // in the operator's text for good, so the save stops instead.
        const QString outside = charactersOutsideGbk(z.zoneText);
        // The save fails and this zone's file is not staged; later zones skip their text through
        // stopped().
        if (!outside.isEmpty()) {
            m_status =
                Status::failure(QCoreApplication::translate(
                                    "ProjectFile", "%1的文字中有文本文件存不下的字符“%2”，项目没有保存。"
                                                   "请删去或换掉这些字符后再保存。")
                                    .arg(zoneCaption(m_doc, program, slot), outside),
                                QCoreApplication::translate("ProjectFile", "错误"));
            return;
        }
        // The zone's file name is replaced with the generated path in the document, before staging
        // succeeds.
        z.zoneFile = zoneTextFilePath(m_doc, program, slot);
        // The text is normalised and converted to GBK before staging; a failed stage stops later
        // text zones.
        m_status = m_files.stage(z.zoneFile, toGbk(normaliseZoneText(z.zoneText)));
        // The key stores native separators while zoneFile keeps the generated form.
        m_ini.writeString(section, key, QDir::toNativeSeparators(z.zoneFile));
    }

private:
    IniFile& m_ini;
    const ProjectDocument& m_doc;
    FileTransaction& m_files;
    Status m_status;
};

// Finds the key of a field: one walk over the screen and every program slot
// records where each field is written and the text the saver writes for it.
class KeyFinder : public KeyVisitor
{
public:
    struct Key
    {
        QString section;
        QString key;
        QString value;
    };

    explicit KeyFinder(ScreenRecord& screen)
    {
        visitScreen(*this, screen);
        visitProgramCounts(*this, screen);
        visitUnitBoard(*this, screen);
        visitNetworkLink(*this, screen);
        // All program slots are indexed, whatever programCount is, with an empty project folder
        // since defaults are ignored here.
        for (int n = 1; n <= kMaxPrograms; ++n) {
            ProgramWalk walk{*this, screen.program(n), n, programSection(n), screen.screenWidth, QString()};
            walk.run();
        }
    }

    // Only addresses inside the very screen record walked at construction are found; a field of a
    // copy gives nullptr.
    const Key* find(const void* field) const
    {
        const auto it = m_keys.constFind(field);
        return it == m_keys.constEnd() ? nullptr : &it.value();
    }

    bool readingOrder() const override { return false; }
    void number(const QString& section, const QString& key, int& field, int) override
    {
        // The saver's number format is reused, so writeProjectKeys writes what SaveProject would.
        m_keys.insert(&field, {section, key, QString::number(field)});
    }
    void byte(const QString& section, const QString& key, uint8_t& field, int) override
    {
        m_keys.insert(&field, {section, key, QString::number(field)});
    }
    void text(const QString& section, const QString& key, QString& field, const QString&) override
    {
        m_keys.insert(&field, {section, key, field});
    }

private:
    QHash<const void*, Key> m_keys;
};

// The screen values just loaded become the current hardware settings, and the line's address
// follows the file's link.
void applyScreenToSettings(ProjectDocument& doc)
{
    const ScreenRecord& s = doc.screen;
    HardwareSettings& hw = doc.hw;
    hw.screenWidth = s.screenWidth;
    hw.screenHeight = s.screenHeight;
    hw.powerOnText = s.powerOnText;
    hw.userName = s.userName;
    hw.password = s.password;
    hw.unitBoardType = s.unitBoardType;
    doc.serial.portName = linkAddressOf(s);
}

// Beside the project file: ".Project.kvp.journal".
QString saveJournalPath(const QString& projectPath)
{
    // "/p/Project.kvp" gives "/p/.Project.kvp.journal".
    const QFileInfo info(projectPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".journal");
}

bool carriesScreenSettings(const QString& path)
{
    // The comparison ignores letter case: "project.KVP" also matches.
    return QFileInfo(path).fileName().toUpper() == QLatin1String("PROJECT.KVP");
}

} // namespace

Status LoadProject(ProjectDocument& doc, const QString& path, QStringList* warnings, ProjectLoadNotes* notes)
{
    // A save that was interrupted halfway is completed before anything is read.
    recoverFileTransaction(saveJournalPath(path));
    ProjectLoadNotes unused;
    // The notes are reset even when the caller passes none.
    ProjectLoadNotes& noted = notes ? *notes : unused;
    noted = ProjectLoadNotes();
    // Starting from the new-project defaults, a file that is not "Project.kvp" keeps a screen
    // copied from the current hardware settings, and programs beyond the count keep initProgram's
    // values.
    setNewProjectDefaults(doc);
    const IniFile ini(path);
    if (!ini.loadStatus())
        return ini.loadStatus();
    ScreenRecord& s = doc.screen;
    s.projectPath = path;

    Loader loader(ini, doc, noted);
    if (carriesScreenSettings(path)) {
        visitScreen(loader, s);
        visitUnitBoard(loader, s);
        visitNetworkLink(loader, s);
        applyScreenToSettings(doc);
        noted.carriedScreenSettings = true;
    }
    // Counts are read from every project file, whatever its name.
    visitProgramCounts(loader, s);
    if (!loader.status())
        return loader.status();

    // A count of 20 gives one warning and is clamped to 16; a negative count becomes 0 without a
    // warning.
    if (s.programCount > kMaxPrograms) {
        if (warnings)
            warnings->append(
                QCoreApplication::translate("ProjectFile",
                                            "项目文件中的节目数 %1 超过了最大节目数 %2，只打开前 %2 个节目。")
                    .arg(s.programCount)
                    .arg(kMaxPrograms));
        s.programCount = kMaxPrograms;
    }
    if (s.programCount < 0)
        s.programCount = 0;
    noted.programCount = s.programCount;

    // A failure inside a program returns at once, leaving later programs at their defaults.
    for (int n = 1; n <= s.programCount; ++n) {
        ProgramWalk walk{loader, s.program(n), n, programSection(n), s.screenWidth, doc.projectDir};
        walk.run();
        if (!loader.status())
            return loader.status();
    }
    loadDataBindings(ini, s);
    return Status::success();
}

Status SaveProject(ProjectDocument& doc, const QString& path)
{
    // Without the converter every key and text file would be written empty.
    if (Status codec = checkGbkConverter(); !codec)
        return codec;
    // The journal is completed before reading, so the keys kept in place come from the finished
    // previous save.
    recoverFileTransaction(saveJournalPath(path));
    IniFile ini(path);
    if (!ini.loadStatus())
        return ini.loadStatus(); // an unreadable file is never replaced blindly
    ScreenRecord& s = doc.screen;

    // The text files and the project file are replaced together, so a full
    // disk or a read-only folder leaves the previous project whole.
    FileTransaction files(saveJournalPath(path));
    Saver saver(ini, doc, files);
    // Screen keys are written to every file name, although a load reads them only from
    // "Project.kvp".
    visitScreen(saver, s);
    visitProgramCounts(saver, s);
    visitUnitBoard(saver, s);
    // Only written when writesNetworkLink says so, so serial-only files gain no network section.
    if (writesNetworkLink(ini, s))
        visitNetworkLink(saver, s);
    // The min and the loop bound together mean a count above kMaxPrograms saves 16 programs and a
    // negative count saves none.
    for (int n = 1; n <= std::min(s.programCount, kMaxPrograms); ++n) {
        ProgramWalk walk{saver, s.program(n), n, programSection(n), s.screenWidth, doc.projectDir};
        walk.run();
        if (!saver.status())
            break;
    }
    // Data bindings go into the INI even after a failure, but the INI is staged only when the
    // status is good.
    saveDataBindings(ini, s);
    Status status = saver.status();
    if (status)
        status = files.stage(path, ini.toBytes());
    if (status)
        status = files.commit();
    return status;
}

Status writeProjectKeys(const QString& path, const ScreenRecord& screen,
                        const std::vector<ProjectField>& fields)
{
    // The walk takes its records by reference to write into them; the finder
    // only reads.
    const KeyFinder keys(const_cast<ScreenRecord&>(screen));
    IniFile ini(path);
    if (!ini.loadStatus())
        return ini.loadStatus();
    for (const ProjectField& field : fields) {
        // Fields are matched by address, so each field must belong to this same screen object.
        const KeyFinder::Key* key = keys.find(field.address());
        Q_ASSERT_X(key, "writeProjectKeys", "a field that the project file does not hold");
        // In builds without assertions an unknown field is skipped silently.
        if (key)
            ini.writeString(key->section, key->key, key->value);
    }
    return ini.save();
}

Status writeDefaultProjectKeys(const ProjectDocument& doc, const std::vector<ProjectField>& fields)
{
    // With no default project file nothing is written and the call succeeds.
    if (doc.defaultProjectFilePath.isEmpty())
        return Status::success();
    return writeProjectKeys(doc.defaultProjectFilePath, doc.screen, fields);
}

Status loadProjectForTool(ProjectDocument& doc, const QString& path, QStringList* warnings)
{
    doc.setProjectFile(QFileInfo(path).absoluteFilePath());
    // The loaded file also becomes the default file, so writeDefaultProjectKeys writes back into
    // it.
    doc.defaultProjectFilePath = doc.projectFilePath;
    // These hardware values become the screen of a file not named "Project.kvp" through
    // setNewProjectDefaults.
    doc.hw.screenWidth = 128;
    doc.hw.screenHeight = 32;
    doc.hw.colourThreshold = 127;
    const Status status = LoadProject(doc, doc.projectFilePath, warnings);
    // Only a successful load copies the screen into the hardware settings.
    if (status)
        copyScreenToHardwareSettings(doc);
    return status;
}

} // namespace dotsign
