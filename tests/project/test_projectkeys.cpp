// The dialogs store their settings through writeProjectKeys, which takes the
// section and key names from the table LoadProject and SaveProject walk. Each
// set of keys a dialog stores is checked against the same keys written one by
// one, in the dialog's order, as the dialogs wrote them by hand before: the
// files must come out byte for byte the same, whether the keys are already
// there, missing from a hand-made file or the file does not exist at all.

#include "project/gbk.h"
#include "project/hardwarefields.h"
#include "project/inifile.h"
#include "project/projectfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace dotsign;

namespace {

// One key written by hand: the section, key and value that IniFile::writeString receives, in
// order.
struct Write
{
    // Takes the UTF-8 literals used in the tables below.
    Write(const char* s, const char* k, QString v)
        : section(QString::fromUtf8(s)), key(QString::fromUtf8(k)), value(std::move(v))
    {}
    // Takes QStrings, for the program keys built at run time with emplace_back.
    Write(QString s, QString k, QString v) : section(std::move(s)), key(std::move(k)), value(std::move(v)) {}
    QString section;
    QString key;
    QString value;
};

// Every numeric setting is stored as its decimal text, which is what the table writer must produce
// too.
QString number(int value)
{
    return QString::number(value);
}

// A screen with two programs whose every stored setting differs from the defaults.
ScreenRecord unusualScreen()
{
    // Each value differs from a default, so a key the table skipped or wrote from the wrong field
    // changes the bytes.
    ScreenRecord s;
    s.screenName = QStringLiteral("显示屏-1");
    s.screenWidth = 256;
    s.screenHeight = 48;
    s.colourType = 1;
    s.greyLevel = 2;
    s.cardModel = QStringLiteral("C类卡");
    s.cardAddress = 7;
    s.usbDiskMode = 1;
    s.colourThreshold = 99;
    s.refreshRate = 120;
    s.dataLogic = 0;
    s.oeLogic = 0;
    s.unitBoardType = 3;
    s.powerOnHour = 6;
    s.powerOnMinute = 15;
    s.powerOffHour = 23;
    s.powerOffMinute = 45;
    s.dayBrightness = 180;
    s.nightBrightness = 40;
    s.dayBrightnessHour = 8;
    s.dayBrightnessMinute = 30;
    s.nightBrightnessHour = 19;
    s.nightBrightnessMinute = 5;
    s.serialPort = QStringLiteral("ttyUSB3");
    s.baudRate = 57600;
    s.userName = QStringLiteral("boss");
    s.password = QStringLiteral("s3cret");
    s.linkType = 1;
    // Two programs, so that the zone keys of 节目1 and 节目2 are both compared.
    s.programCount = 2;
    for (int n = 1; n <= 2; ++n) {
        s.program(n).layoutTemplate = 4;
        for (int slot = 1; slot <= 3; ++slot) {
            // Every zone gets its own size, for example program 2 slot 3 gives height 23 and width
            // 203, so swapped slots or programs show up.
            s.program(n).zone(slot).zoneHeight = 10 * n + slot;
            s.program(n).zone(slot).zoneWidth = 100 * n + slot;
        }
    }
    return s;
}

// The fields handed to writeProjectKeys, and the writes expected from them, in the order a dialog
// made them.
struct KeySet
{
    const char* name;
    std::vector<ProjectField> fields;
    std::vector<Write> writes;
};

// The sets overlap on purpose: the serial port keys appear in three sets, so each dialog's subset
// is checked on its own.
std::vector<KeySet> keySets(const ScreenRecord& s)
{
    std::vector<KeySet> sets;
    sets.push_back({"brightness",
                    {s.dayBrightness, s.nightBrightness, s.dayBrightnessHour, s.dayBrightnessMinute,
                     s.nightBrightnessHour, s.nightBrightnessMinute},
                    {{"显示屏参数", "白天亮度", number(s.dayBrightness)},
                     {"显示屏参数", "晚上亮度", number(s.nightBrightness)},
                     {"显示屏参数", "白天亮度时间小时", number(s.dayBrightnessHour)},
                     {"显示屏参数", "白天亮度时间分钟", number(s.dayBrightnessMinute)},
                     {"显示屏参数", "晚上亮度时间小时", number(s.nightBrightnessHour)},
                     {"显示屏参数", "晚上亮度时间分钟", number(s.nightBrightnessMinute)}}});
    sets.push_back({"power times",
                    {s.powerOnHour, s.powerOnMinute, s.powerOffHour, s.powerOffMinute},
                    {{"显示屏参数", "开机时间小时", number(s.powerOnHour)},
                     {"显示屏参数", "开机时间分钟", number(s.powerOnMinute)},
                     {"显示屏参数", "关机时间小时", number(s.powerOffHour)},
                     {"显示屏参数", "关机时间分钟", number(s.powerOffMinute)}}});
    // The link type sits in its own section ahead of the serial section, so the order of sections
    // in a new file is tested as well.
    sets.push_back({"link with its type",
                    {s.linkType, s.serialPort, s.baudRate},
                    {{"通讯方式", "通讯类型", number(s.linkType)},
                     {"显示屏串口", "串口", s.serialPort},
                     {"显示屏串口", "波特率", number(s.baudRate)}}});
    sets.push_back({"port and speed",
                    {s.serialPort, s.baudRate},
                    {{"显示屏串口", "串口", s.serialPort}, {"显示屏串口", "波特率", number(s.baudRate)}}});
    sets.push_back({"account",
                    {s.userName, s.password},
                    {{"用户信息", "用户名", s.userName}, {"用户信息", "密码", s.password}}});

    // The keys the hardware dialog stores, from the file's layout: the
    // fields come from hardwareSettingsFields, the expected writes from this
    // table.
    KeySet hardware{"hardware dialog",
                    hardwareSettingsFields(s),
                    {{"显示屏参数", "显示屏", s.screenName},
                     {"显示屏参数", "显示屏宽度", number(s.screenWidth)},
                     {"显示屏参数", "显示屏高度", number(s.screenHeight)},
                     {"显示屏参数", "显示屏颜色类型", number(s.colourType)},
                     {"显示屏参数", "显示屏灰度", number(s.greyLevel)},
                     {"显示屏参数", "控制卡型号", s.cardModel},
                     {"显示屏参数", "控制卡地址", number(s.cardAddress)},
                     {"显示屏参数", "u盘", number(s.usbDiskMode)},
                     {"显示屏参数", "颜色阀值", number(s.colourThreshold)},
                     {"显示屏参数", "刷新频率", number(s.refreshRate)},
                     {"显示屏参数", "数据逻辑", number(s.dataLogic)},
                     {"显示屏参数", "OE逻辑", number(s.oeLogic)},
                     {"显示屏参数", "单元板接口类型", number(s.unitBoardType)},
                     {"显示屏参数", "开机时间小时", number(s.powerOnHour)},
                     {"显示屏参数", "开机时间分钟", number(s.powerOnMinute)},
                     {"显示屏参数", "关机时间小时", number(s.powerOffHour)},
                     {"显示屏参数", "关机时间分钟", number(s.powerOffMinute)},
                     {"显示屏参数", "白天亮度", number(s.dayBrightness)},
                     {"显示屏参数", "晚上亮度", number(s.nightBrightness)},
                     {"显示屏参数", "白天亮度时间小时", number(s.dayBrightnessHour)},
                     {"显示屏参数", "白天亮度时间分钟", number(s.dayBrightnessMinute)},
                     {"显示屏参数", "晚上亮度时间小时", number(s.nightBrightnessHour)},
                     {"显示屏参数", "晚上亮度时间分钟", number(s.nightBrightnessMinute)},
                     {"显示屏串口", "串口", s.serialPort},
                     {"显示屏串口", "波特率", number(s.baudRate)},
                     {"用户信息", "用户名", s.userName},
                     {"用户信息", "密码", s.password},
                     {"通讯方式", "通讯类型", number(s.linkType)}}};
    // The prefixes belong to slots 1, 2 and 3 in that order.
    const QString prefixes[3] = {QStringLiteral("上"), QStringLiteral("左"), QStringLiteral("右")};
    for (int n = 1; n <= 2; ++n) {
        // For example, program 2 writes into section 节目2.
        const QString section = QStringLiteral("节目%1").arg(n);
        for (int slot = 1; slot <= 3; ++slot) {
            const ZoneRecord& z = s.program(n).zone(slot);
            const QString& prefix = prefixes[slot - 1];
            // Height goes before width in each slot; because the files are compared whole, the
            // order in which keys are written matters.
            hardware.writes.emplace_back(section, prefix + QStringLiteral("分区高度"), number(z.zoneHeight));
            hardware.writes.emplace_back(section, prefix + QStringLiteral("分区宽度"), number(z.zoneWidth));
        }
    }
    // The zone fields are appended after the screen fields, matching the order of the writes
    // above.
    const std::vector<ProjectField> zones = refittedZoneFields(s);
    hardware.fields.insert(hardware.fields.end(), zones.begin(), zones.end());
    sets.push_back(hardware);
    return sets;
}

// An unreadable or missing file reads as a marker and not as an empty array, so a missing file
// never equals an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An ASSERT here leaves only this helper, so a failed open shows up later as a mismatch.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ProjectKeys, DialogsWriteTheSameBytesAsKeyByKey)
{
    QTemporaryDir dir;
    // The program count is 2 so that SaveProject writes program sections for the first start to
    // hold.
    ProjectDocument saved;
    saved.setProjectFile(dir.filePath(QStringLiteral("saved.kvp")));
    saved.screen.programCount = 2;
    ASSERT_TRUE(SaveProject(saved, saved.projectFilePath).ok);

    struct Start
    {
        const char* name;
        // An empty array means the file is removed and not created.
        QByteArray bytes; // empty: no file
    };
    // The hand-made start has a comment line, a foreign key, a program section with a single key
    // and an unknown section, all of which both writers must keep in place.
    const std::vector<Start> starts = {
        {"a file SaveProject wrote", readAll(saved.projectFilePath)},
        {"no file", QByteArray()},
        {"a hand-made file",
         toGbk(QStringLiteral("; by hand\r\n[显示屏参数]\r\n显示屏宽度=64\r\nforeign=keep\r\n\r\n"
                              "[节目1]\r\n左分区宽度=9\r\n[其他]\r\nx=1\r\n"))},
    };

    const ScreenRecord screen = unusualScreen();
    for (const KeySet& set : keySets(screen)) {
        for (const Start& start : starts) {
            // The trace names the key set and the start, so a failure shows which pair broke.
            SCOPED_TRACE(std::string(set.name) + " into " + start.name);
            const QString byHand = dir.filePath(QStringLiteral("by-hand.kvp"));
            const QString byTable = dir.filePath(QStringLiteral("by-table.kvp"));
            // Both files are removed each round so that the previous pair's output never becomes
            // this pair's start.
            QFile::remove(byHand);
            QFile::remove(byTable);
            if (!start.bytes.isEmpty()) {
                writeAll(byHand, start.bytes);
                writeAll(byTable, start.bytes);
            }
            // The reference: one writeString per key in the dialog's order, then a single save.
            IniFile ini(byHand);
            for (const Write& w : set.writes)
                ini.writeString(w.section, w.key, w.value);
            ASSERT_TRUE(ini.save().ok);

            ASSERT_TRUE(writeProjectKeys(byTable, screen, set.fields).ok);
            // Both sides are decoded before comparing, so a mismatch prints as readable text.
            EXPECT_EQ(fromGbk(readAll(byTable)), fromGbk(readAll(byHand)));
        }
    }
}

// writeDefaultProjectKeys writes only when a default project file is set, and it never creates
// folders.
TEST(ProjectKeys, DefaultFileOnlyWhenThereIsOne)
{
    QTemporaryDir dir;
    ProjectDocument state;
    state.screen.dayBrightness = 77;
    // With an empty default path the call succeeds without writing anything.
    EXPECT_TRUE(writeDefaultProjectKeys(state, {state.screen.dayBrightness}).ok)
        << "no default file: nothing";

    state.defaultProjectFilePath = dir.filePath(QStringLiteral("Project.kvp"));
    ASSERT_TRUE(writeDefaultProjectKeys(state, {state.screen.dayBrightness}).ok);
    EXPECT_EQ(IniFile(state.defaultProjectFilePath)
                  .readString(QStringLiteral("显示屏参数"), QStringLiteral("白天亮度"), QString()),
              QStringLiteral("77"));

    // A default path inside folders that do not exist makes the write fail.
    state.defaultProjectFilePath = dir.filePath(QStringLiteral("missing/folder/Project.kvp"));
    EXPECT_FALSE(writeDefaultProjectKeys(state, {state.screen.dayBrightness}).ok);
}
