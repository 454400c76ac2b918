// Pictures of the device dialogs as the operator sees them. With
// DOTSIGN_SCREENSHOT_DIR set they are saved there for a look.

#include "app/borderdialog.h"
#include "app/discoverydialog.h"
#include "app/downloaddialog.h"
#include "app/findingsdialog.h"
#include "app/hardwaredialog.h"
#include "app/lightdialog.h"
#include "app/managerdialog.h"
#include "app/portdialog.h"
#include "app/timerdialog.h"
#include "app/usbdialog.h"
#include "render/fonts.h"
#include "support_devices.h"

#include <QDir>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// Sizes the dialog to its layout, grabs it and checks the picture is non-null and wider than 100
// pixels. The PNG named after the picture is written only when DOTSIGN_SCREENSHOT_DIR is set and
// non-empty, so ordinary runs save nothing.
void picture(QWidget& w, const QString& name)
{
    // grab draws the widget at its current size, so sizing it first makes a never-shown dialog
    // picture its full layout.
    w.adjustSize();
    const QPixmap shot = w.grab();
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_GT(shot.width(), 100) << name.toStdString();
    const QString dir = qEnvironmentVariable("DOTSIGN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

TEST(DevicePictures, EveryDialogDraws)
{
    installLedFontSubstitutions();
    DeviceRig rig;
    rig.open({QStringLiteral("B类卡"), 128, 32, {2}});
    DeviceContext& c = *rig.context;
    // A fixed clock makes the time-dependent fields draw the same on every run.
    rig.context->clock = [] { return QDateTime(QDate(2009, 5, 7), QTime(8, 6, 1)); };

    TimerDialog timer(c);
    picture(timer, QStringLiteral("timer"));
    BrightnessDialog light(c);
    picture(light, QStringLiteral("light"));
    BorderDialog border(c);
    picture(border, QStringLiteral("border"));
    AdminPasswordDialog prompt(c);
    picture(prompt, QStringLiteral("prompt"));
    HardwareDialog hardware(c);
    // grab draws only the visible page, so each tab is made current in turn and saved as
    // hardware-0, hardware-1 and so on.
    for (int i = 0; i < hardware.pages()->count(); ++i) {
        hardware.pages()->setCurrentIndex(i);
        picture(hardware, QStringLiteral("hardware-%1").arg(i));
    }
    PortSettingsDialog port({QStringLiteral("ttyUSB0"), QStringLiteral("ttyS0")}, rig.fx.state.serial);
    picture(port, QStringLiteral("port"));
    DiscoveryDialog discovery(c);
    picture(discovery, QStringLiteral("discovery"));
    DownloadProgress down;
    // The progress window is driven through begin, programStarted and progress so that it is
    // pictured part way through, at 1024 of 4096, rather than empty.
    down.begin({4096, 512}, 9600, true);
    down.programStarted(1, 4096);
    down.progress(1024, 4096);
    picture(down, QStringLiteral("download"));
    // One fake volume gives the USB export dialog a disk to list.
    c.volumes = [] {
        return QList<UsbVolume>{{QStringLiteral("KINGSTON"), QStringLiteral("/media/k"), true}};
    };
    UsbExportDialog usb(c);
    picture(usb, QStringLiteral("usb"));
    // An impossible start date gives the project check something to report in the findings dialog.
    rig.fx.state.program(1).startDate = QStringLiteral("2009-13-45");
    FindingsDialog findings(checkProjectRecords(rig.fx.state));
    picture(findings, QStringLiteral("findings"));
}
