// The README's first steps with the built-in virtual card: a fresh copy of
// the sample project, "发送", then "发送" → "虚拟显示屏". The sign must play
// exactly what the USB-disk export of the same project holds, from the first
// send on, and still hold it after DotSign starts again.

#include "app/findingsdialog.h"
#include "app/mainwindow.h"
#include "app/virtualsign.h"
#include "app/virtualsigncommand.h"
#include "project/projectfolder.h"
#include "render/fonts.h"
#include "sim/cardcontent.h"
#include "sim/cardmemory.h"
#include "sim/exportdecode.h"
#include "sim/virtualcard.h"
#include "support_window.h"
#include "usbdisk/usbexport.h"

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

const QDateTime kFriday8(QDate(2026, 12, 11), QTime(8, 0));

// A fresh machine: the sample copied into an empty project folder, the
// window opened on it as `make run` does.
struct FirstDay
{
    FirstDay()
    {
        installLedFontSubstitutions();
        const Status prepared = prepareProjectFolder(fx.state, fx.dir.path(),
                                                     QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"));
        EXPECT_TRUE(prepared.ok) << prepared.message.toStdString();
        // The pre-send list, should the sample ever have findings, is read and continued.
        fx.dialogs.onExec = [](QDialog& d) {
            return qobject_cast<FindingsDialog*>(&d) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        fx.open();
    }

    void trigger(const char* name) { fx.window->action(QLatin1String(name))->trigger(); }

    VirtualSignWindow* sign() const { return fx.window->findChild<VirtualSignWindow*>(); }

    WindowFixture fx;
};

// What the USB-disk export of the same project plays.
SignContent exportedSample(ProjectState& state)
{
    QTemporaryDir usb;
    LedPlanes planes;
    LinkState link;
    const QString path = usbExportPath(usb.path());
    EXPECT_TRUE(exportToUsbDisk(state, planes, link, path, false, {}).ok);
    const auto file = readExportFile(path);
    EXPECT_TRUE(file.has_value());
    return file ? file->content : SignContent();
}

} // namespace

TEST(FirstSend, TheVirtualSignPlaysTheSampleAsTheExportHoldsIt)
{
    FirstDay day;
    ASSERT_EQ(day.fx.state.screen.serialPort, QString::fromUtf8(kVirtualSignPort)) << "the sample targets it";
    day.trigger("T_Send");
    EXPECT_TRUE(day.fx.dialogs.messages.empty()) << day.fx.dialogs.messages.front().toStdString();
    EXPECT_TRUE(day.fx.window->outcomeText().startsWith(QStringLiteral("已发送3个节目到显示屏，用时")))
        << day.fx.window->outcomeText().toStdString();

    day.trigger("N_VirtualSign");
    VirtualSignWindow* sign = day.sign();
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(sign->isVisible());
    const SignContent& shown = sign->player()->content();
    EXPECT_EQ(shown.screenWidth, 128);
    EXPECT_EQ(shown.screenHeight, 32);
    EXPECT_EQ(shown.colours, 2) << "the sample is a red/green sign";
    ASSERT_EQ(shown.programs.size(), 3);
    EXPECT_TRUE(sign->player()->problems().isEmpty()) << sign->player()->problems().join(' ').toStdString();

    SignContent exported = exportedSample(day.fx.state);
    ASSERT_EQ(exported.programs.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(shown.programs.at(k).index, exported.programs.at(k).index) << k;
        EXPECT_EQ(shown.programs.at(k).data, exported.programs.at(k).data) << k;
    }
    // Played side by side from the same moment, the two show the same LEDs.
    SignContent card = shown;
    card.brightness.reset(); // brightness dims the LEDs, it does not change them
    exported.cardClass = card.cardClass;
    Player fromCard(card, kFriday8), fromExport(exported, kFriday8);
    int lit = 0;
    for (qint64 ms = 0; ms <= 40000; ms += 700) {
        const LedImage a = fromCard.frameAt(ms), b = fromExport.frameAt(ms);
        EXPECT_EQ(a, b) << ms << " ms";
        lit += a != LedImage(128, 32) ? 1 : 0;
    }
    EXPECT_GT(lit, 40) << "the sign shows something nearly all the time";
    // The project's own brightness: 150 from 07:00.
    sign->player()->setClockAtStart(kFriday8);
    EXPECT_EQ(sign->player()->brightnessLevel(), 150);
}

TEST(FirstSend, TheCardKeepsWhatItWasSentWhenDotSignStartsAgain)
{
    FirstDay day;
    day.trigger("T_Send");
    const QString store = virtualCardStorePath(day.fx.state.projectFilePath);
    EXPECT_TRUE(QFileInfo::exists(store)) << store.toStdString();
    EXPECT_EQ(QFileInfo(store).path(), QFileInfo(day.fx.state.projectFilePath).path());

    // Closed and started again: the sign plays without a new send.
    day.fx.dialogs.answers = {true, false};
    day.fx.window->close();
    day.fx.discard();
    day.fx.open();
    day.trigger("N_VirtualSign");
    ASSERT_NE(day.sign(), nullptr);
    EXPECT_EQ(day.sign()->player()->content().programs.size(), 3);
    EXPECT_EQ(day.sign()->player()->content().colours, 2);
    EXPECT_FALSE(day.sign()->statusText().contains(QStringLiteral("⚠")))
        << day.sign()->statusText().toStdString();
}

TEST(FirstSend, ABrandNewCardSaysSoAndFollowsTheHardwareSettings)
{
    FirstDay day;
    day.trigger("N_VirtualSign");
    ASSERT_NE(day.sign(), nullptr);
    EXPECT_TRUE(day.sign()->statusText().contains(QStringLiteral("还没有节目")))
        << day.sign()->statusText().toStdString();
    EXPECT_EQ(day.sign()->player()->content().colours, 2) << "the sample's screen from the start";

    // The hardware settings change to one colour: the card and the open
    // window follow without a send.
    day.fx.state.screen.colourType = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return day.sign()->player()->content().colours == 1; }, 5000));
}
