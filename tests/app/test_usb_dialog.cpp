// "保存到U盘": the export dialog writing to a temporary folder offered as a
// mounted volume.

#include "app/findingsdialog.h"
#include "app/mainwindow.h"
#include "app/usbdialog.h"
#include "app/usbvolumes.h"
#include "support_devices.h"
#include "usbdisk/usbexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

ScreenSetup onePageProgram()
{
    ScreenSetup setup;
    setup.width = 128;
    setup.height = 32;
    setup.templates = {1};
    setup.edit = [](ProjectState& s) { s.zone(1, 1).zoneText = QStringLiteral("U盘"); };
    return setup;
}

} // namespace

// Offers two volumes, the first flagged not removable, selects the second, turns the border on and
// saves. It then checks that the file lands only on the chosen stick, that the port is untouched,
// that the commands are enabled again once the dialog closes, and that the message and the status
// bar name the stick by its label.
TEST(UsbDialog, ExportsToTheChosenVolumeAndNamesIt)
{
    DeviceRig rig;
    rig.open(onePageProgram());
    QTemporaryDir fixedDisk;
    QTemporaryDir stick;
    // The volume list is a lambda that captures the temporary dirs by reference, so it must not be
    // called after fixedDisk and stick are gone. The dialog lists both entries (count 2), even the
    // one flagged false.
    rig.context->volumes = [&] {
        return QList<UsbVolume>{{QStringLiteral("系统"), fixedDisk.path(), false},
                                {QStringLiteral("KINGSTON"), stick.path(), true}};
    };
    bool disabledInside = false;
    rig.onDialog<UsbExportDialog>([&](UsbExportDialog& d) {
        disabledInside = !rig.context->commands.isEnabled();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("U盘数据保存"));
        EXPECT_EQ(d.volumeBox()->count(), 2);
        EXPECT_TRUE(d.programPanel()->text().isEmpty()) << "no progress before the export starts";
        EXPECT_TRUE(d.percentPanel()->text().isEmpty());
        EXPECT_TRUE(d.noVolumeLabel()->isHidden());
        EXPECT_FALSE(d.bar()->isHidden());
        d.volumeBox()->setCurrentIndex(1);
        d.borderBox()->setChecked(true);
        // The export finishes inside this click, so the progress text and "100%" can be read on
        // the very next lines.
        clickButton(d, QStringLiteral("保存"));
        EXPECT_EQ(d.programPanel()->text(), QStringLiteral("正在写入节目1到U盘"));
        EXPECT_EQ(d.percentPanel()->text(), QStringLiteral("100%"));
        // The export already happened on the click. Rejecting only closes the dialog, the way a
        // user would after saving.
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Usb");
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(rig.context->commands.isEnabled());
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{QStringLiteral("数据导入到KINGSTON盘。")});
    // usbExportPath gives the export file's location under a volume root. The same helper proves
    // below that nothing was written under fixedDisk.
    QFile file(usbExportPath(stick.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.left(8), QByteArray("01013130")) << "address 1, one program, border on, no settings";
    // The expected length is written as a sum of parts, so a change in any one of them shows up
    // here.
    EXPECT_EQ(bytes.size(), 8 + 504 + 1060 + 530);
    EXPECT_FALSE(QFile::exists(usbExportPath(fixedDisk.path())));
    EXPECT_TRUE(rig.card.log().empty()) << "the export never touches the port";
    EXPECT_EQ(rig.fx.selectedLabel(), QStringLiteral("分区1*")) << "zone 1 is shown again afterwards";
    // The status text ends with the time the export took, so only its fixed opening is compared.
    EXPECT_TRUE(rig.fx.window->outcomeText().startsWith(QStringLiteral("已保存1个节目到U盘KINGSTON，用时")))
        << rig.fx.window->outcomeText().toStdString();
}

// A plain file named "zorva" blocks the export. The error must come as an error box, and the Save
// button must stay enabled so the user can try again without reopening the dialog.
TEST(UsbDialog, FailedExportSaysSoAndKeepsTheDialogUsable)
{
    DeviceRig rig;
    rig.open(onePageProgram());
    QTemporaryDir dir;
    // A file where the folder should go: the export cannot create "zorva".
    QFile blocker(dir.filePath(QStringLiteral("zorva")));
    // Opening for writing and closing at once leaves an empty regular file in the volume root.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With only one volume in the list, Save acts on it without any selection being made.
    rig.context->volumes = [&] { return QList<UsbVolume>{{QStringLiteral("E"), dir.path(), true}}; };
    bool saveEnabledAfter = false;
    rig.onDialog<UsbExportDialog>([&](UsbExportDialog& d) {
        clickButton(d, QStringLiteral("保存"));
        // This is read right after the failed click, while the dialog is still open.
        saveEnabledAfter = d.saveButton()->isEnabled();
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Usb");
    ASSERT_EQ(rig.fx.dialogs.messages.size(), 1u);
    EXPECT_TRUE(rig.fx.dialogs.messages[0].startsWith(QStringLiteral("数据没有导入成功。")));
    // The error boxes equal all the messages, so the single message was raised through the error
    // path rather than as information.
    EXPECT_EQ(rig.fx.dialogs.takeErrors(), rig.fx.dialogs.messages) << "the failed export is an error box";
    EXPECT_TRUE(saveEnabledAfter);
}

// The status bar says what the last export did: a failure after a success
// does not leave "已保存…" standing, whether the stick was pulled before the
// save or the export itself failed.
TEST(UsbDialog, AFailedExportReplacesTheLastSuccessOnTheStatusBar)
{
    // Each round first makes a successful export, so "已保存…" is on the status bar. It then fails
    // one, and the failure text must replace it.
    DeviceRig rig;
    rig.open(onePageProgram());
    QTemporaryDir stick;
    bool pulled = false;
    // pulled is read each time the lambda runs. Setting it while the dialog is open makes any
    // later query find no volume, as if the stick were removed after the dialog listed it.
    rig.context->volumes = [&] {
        return pulled ? QList<UsbVolume>()
                      : QList<UsbVolume>{{QStringLiteral("KINGSTON"), stick.path(), true}};
    };
    // A file where the export's folder goes: it cannot be written.
    const auto block = [&] {
        // The previous round's successful export left a "zorva" folder here. A folder in the way
        // makes QFile fail to open, so the folder is removed first. The blocker file is closed
        // when it goes out of scope.
        const QString folder = stick.filePath(QStringLiteral("zorva"));
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    };
    // beforeSave runs inside the open dialog, just before the click. A fault set there therefore
    // hits the save and not the opening of the dialog. Both lambdas capture by reference, which
    // holds because the dialog runs within trigger.
    const auto exportOnce = [&](const std::function<void()>& beforeSave) {
        rig.onDialog<UsbExportDialog>([&](UsbExportDialog& d) {
            beforeSave();
            clickButton(d, QStringLiteral("保存"));
            return int(QDialog::Rejected);
        });
        rig.trigger("T_Usb");
    };
    const struct
    {
        const char* name;
        std::function<void()> fault;
    } failures[] = {
        {"the stick was pulled", [&] { pulled = true; }},
        {"the export failed", block},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // This resets both faults: no pull, and no blocker file left from the previous round.
        pulled = false;
        QFile::remove(stick.filePath(QStringLiteral("zorva")));
        exportOnce([] {});
        ASSERT_TRUE(rig.fx.window->outcomeText().startsWith(QStringLiteral("已保存1个节目到U盘")))
            << rig.fx.window->outcomeText().toStdString();
        exportOnce(f.fault);
        EXPECT_TRUE(rig.fx.window->outcomeText().startsWith(QStringLiteral("U盘数据没有导入成功")))
            << rig.fx.window->outcomeText().toStdString();
        rig.fx.dialogs.takeErrors();
    }
}

// With no volume, the dialog hides the list and the progress bar, shows the "not found" label and
// disables Save. Nothing is exported, so no message box appears and the status bar stays empty.
TEST(UsbDialog, NoVolumeNothingToSave)
{
    DeviceRig rig;
    rig.open(onePageProgram());
    rig.context->volumes = [] { return QList<UsbVolume>(); };
    bool saveEnabled = true;
    QString said;
    bool listShown = true;
    bool barShown = true;
    rig.onDialog<UsbExportDialog>([&](UsbExportDialog& d) {
        saveEnabled = d.saveButton()->isEnabled();
        barShown = !d.bar()->isHidden();
        // said stays empty when the label is hidden. Text on a hidden label then fails the check
        // below instead of passing it.
        said = d.noVolumeLabel()->isHidden() ? QString() : d.noVolumeLabel()->text();
        listShown = !d.volumeBox()->isHidden();
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Usb");
    EXPECT_FALSE(saveEnabled);
    EXPECT_FALSE(listShown);
    EXPECT_FALSE(barShown) << "no progress bar without a disk";
    EXPECT_TRUE(said.startsWith(QStringLiteral("没有找到U盘。"))) << said.toStdString();
    EXPECT_TRUE(rig.fx.dialogs.messages.empty());
    EXPECT_TRUE(rig.fx.window->outcomeText().isEmpty()) << "nothing was exported";
}

namespace {

// A machine with its system on sda, a second internal disk, a USB stick, a
// USB hard disk the kernel does not flag, a card reader, DotSign's project
// on a stick of its own, and the pseudo file systems every system has.
const char kMountInfo[] =
    R"(22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw
23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw
24 22 0:22 / /sys rw,nosuid shared:7 - sysfs sysfs rw
25 22 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw,size=4000k
26 22 0:25 / /run rw,nosuid shared:5 - tmpfs tmpfs rw,size=800k
27 22 8:1 / /boot rw,relatime shared:30 - vfat /dev/sda1 rw
28 22 8:3 / /home rw,relatime shared:31 - ext4 /dev/sda3 rw
29 22 7:0 / /snap/core/1 ro,nodev shared:40 - squashfs /dev/loop0 ro
30 22 8:17 / /media/op/KINGSTON rw,nosuid,nodev shared:50 - vfat /dev/sdb1 rw,uid=1000
31 22 8:33 / /data rw,relatime shared:51 - ext4 /dev/sdc1 rw
32 22 8:49 / /srv/usbdisk rw,relatime shared:52 - exfat /dev/sdd1 rw
33 22 8:65 / /run/media/op/CAMERA\040SD ro,nosuid shared:53 - vfat /dev/sde1 ro
34 22 8:2 /home/op/export /mnt/export rw,relatime shared:1 - ext4 /dev/sda2 rw
35 22 8:81 / /media/op/PORTABLE rw,nosuid shared:54 - vfat /dev/sdf1 rw
36 22 8:97 / /mnt/backup\040disk rw,relatime shared:55 - ext4 /dev/sdg1 rw
37 22 0:40 / /media/op/net rw shared:56 - cifs //server/share rw
38 22 8:113 / /media/op/OLD rw shared:57 - vfat /dev/sdh1 rw
39 22 8:114 / /media/op/OLD rw shared:58 - vfat /dev/sdh2 rw
garbage line
)";

// Reduces the entries to their mount points, in order, so a whole list can be compared in one
// assertion.
QStringList mountPoints(const QList<MountEntry>& mounts)
{
    QStringList out;
    for (const MountEntry& m : mounts)
        out << m.mountPoint;
    return out;
}

} // namespace

TEST(UsbVolumes, OnlyDisksThatWerePluggedInAreOffered)
{
    const QList<MountEntry> table = parseMountInfo(QByteArray(kMountInfo));
    // The table has 19 lines but parses to 18 entries: the garbage line is dropped.
    ASSERT_EQ(table.size(), 18);
    // Entry 11 is the CAMERA SD mount. Its "\040" is turned into a space, and its "ro" option
    // makes it read-only.
    EXPECT_EQ(table.at(11).mountPoint, QStringLiteral("/run/media/op/CAMERA SD"));
    EXPECT_TRUE(table.at(11).readOnly);
    EXPECT_EQ(table.at(8).source, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(table.at(8).device, QStringLiteral("8:17"));

    // The kernel flags the USB hard disk (sdd) as on the USB bus.
    const auto removable = [](const MountEntry& m) { return m.device == QLatin1String("8:49"); };
    // /data and the read-only CAMERA SD mount appear in no expected list. /mnt/export, which
    // mounts part of sda2, is offered only when none of the system paths is protected.
    const QStringList system = {QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/boot")};
    const struct
    {
        const char* name;
        QStringList protectedPaths;
        QStringList offered;
    } cases[] = {
        {"system protected",
         system,
         {QStringLiteral("/media/op/KINGSTON"), QStringLiteral("/media/op/OLD"),
          QStringLiteral("/media/op/PORTABLE"), QStringLiteral("/mnt/backup disk"),
          QStringLiteral("/srv/usbdisk")}},
        {"the project on a stick of its own",
         system + QStringList{QStringLiteral("/media/op/PORTABLE/DotSign/Project")},
         {QStringLiteral("/media/op/KINGSTON"), QStringLiteral("/media/op/OLD"),
          QStringLiteral("/mnt/backup disk"), QStringLiteral("/srv/usbdisk")}},
        {"a system running from the stick",
         {QStringLiteral("/media/op/KINGSTON/live")},
         {QStringLiteral("/media/op/OLD"), QStringLiteral("/media/op/PORTABLE"),
          QStringLiteral("/mnt/backup disk"), QStringLiteral("/mnt/export"), QStringLiteral("/srv/usbdisk")}},
    };
    for (const auto& c : cases) {
        const QList<MountEntry> offered = usbDiskMounts(table, removable, c.protectedPaths);
        EXPECT_EQ(mountPoints(offered), c.offered) << c.name;
        // Never the disk of /, /home, /boot or the project, whatever its mount point.
        for (const MountEntry& m : offered)
            EXPECT_TRUE(m.source.startsWith(QLatin1String("/dev/sd"))) << c.name;
    }
    // /media/op/OLD is mounted twice, first from sdh1 and then from sdh2. Only the later mount,
    // which sits on top, is offered.
    const QList<MountEntry> oldStick = usbDiskMounts(table, removable, system);
    const auto old = std::find_if(oldStick.begin(), oldStick.end(), [](const MountEntry& m) {
        return m.mountPoint.endsWith(QLatin1String("OLD"));
    });
    ASSERT_NE(old, oldStick.end());
    EXPECT_EQ(old->source, QStringLiteral("/dev/sdh2")) << "the mount on top is the one written to";

    // A table with only the root mount yields nothing.
    EXPECT_TRUE(
        usbDiskMounts(parseMountInfo(QByteArray("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n")), removable, system)
            .isEmpty())
        << "a machine without a USB disk offers nothing";
}

// This runs against the real machine's mounts, so the list may be empty. Each root that is offered
// must be removable, and it must be neither equal to nor a parent folder of /, the home folder or
// the project.
TEST(UsbVolumes, TheComputersOwnDisksAreNeverOffered)
{
    QTemporaryDir project;
    for (const UsbVolume& v : usbDiskVolumes(project.path())) {
        EXPECT_FALSE(v.rootPath.isEmpty());
        EXPECT_TRUE(v.removable);
        for (const QString& own : {QStringLiteral("/"), QDir::homePath(), project.path()})
            EXPECT_FALSE(QDir::cleanPath(own).startsWith(v.rootPath + QLatin1Char('/')) || own == v.rootPath)
                << v.rootPath.toStdString();
    }
}
