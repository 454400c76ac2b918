// The virtual sign's window follows every control frame the built-in card
// took: brightness, power, pause, the flowing border and the clock set, as
// they arrive and without playing the programs again from the start.

#include "app/borderdialog.h"
#include "app/devicecontext.h"
#include "app/lightdialog.h"
#include "app/mainwindow.h"
#include "app/timerdialog.h"
#include "app/virtualsign.h"
#include "sim/cardcontent.h"
#include "support_devices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// A 64 × 16 red/green sign on the built-in card, one text program sent, the
// virtual sign open.
struct BuiltInSign
{
    // Builds a 64 × 16 project whose port is the virtual sign's. It sends once, so the built-in
    // card holds one program, then opens the virtual sign and waits until that program arrives. If
    // the window is missing, sign stays null, and the test asserts on that before using player().
    BuiltInSign()
    {
        fx.writeProject(64, 16, {1}, [](ProjectState& s) {
            s.screen.colourType = 1;
            s.screen.serialPort = QString::fromUtf8(kVirtualSignPort);
            s.screen.baudRate = 115200;
            s.zone(1, 1).zoneText = QStringLiteral("早上好");
        });
        fx.open();
        fx.window->action(QStringLiteral("T_Send"))->trigger();
        fx.window->action(QStringLiteral("N_VirtualSign"))->trigger();
        sign = fx.window->findChild<VirtualSignWindow*>();
        if (sign)
            until([this] { return player().content().programs.size() == 1; });
    }

    // Lets the window take what the card was sent: true once `done` holds
    // (the frames travel through the card's pseudo-terminal).
    static bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    // Drives only dialogs of type T; any other dialog is dismissed unchanged. Every dialog returns
    // Rejected, so the sending must happen inside drive. drive is copied into onExec, so it
    // outlives this call.
    template <typename T> void withDialog(std::function<void(T&)> drive)
    {
        fx.dialogs.onExec = [drive](QDialog& d) {
            if (auto* dialog = qobject_cast<T*>(&d))
                drive(*dialog);
            return int(QDialog::Rejected);
        };
    }

    // Dereferences sign, so call it only after checking that sign is not null.
    Player& player() { return *sign->player(); }

    WindowFixture fx;
    VirtualSignWindow* sign = nullptr;
};

} // namespace

TEST(VirtualSignFollows, EveryControlFrameTheCardTook)
{
    BuiltInSign s;
    ASSERT_NE(s.sign, nullptr);
    ASSERT_EQ(s.player().content().programs.size(), 1);
    // A fixed start clock makes the later power-timer outcome the same on every run.
    s.player().setClockAtStart(QDateTime(QDate(2026, 12, 11), QTime(12, 0)));
    s.sign->advance(1500);
    // The elapsed time is taken after 1.5 s of play. Control frames must never bring it back below
    // this value, since that would mean the programs restarted.
    const qint64 playing = s.player().elapsedMs();

    s.withDialog<BrightnessDialog>([](BrightnessDialog& d) {
        d.dayLevel()->setCurrentIndex(89); // level 90
        d.dayStart()->setTime(QTime(6, 0));
        d.nightStart()->setTime(QTime(18, 0));
        clickButton(d, QStringLiteral("发送"));
    });
    s.fx.window->action(QStringLiteral("T_Brightness"))->trigger();
    // Frames travel through the card's pseudo-terminal, so each effect is polled for up to 5 s
    // rather than checked at once.
    EXPECT_TRUE(s.until([&] { return s.player().brightnessLevel() == 90; }));
    EXPECT_TRUE(s.sign->statusText().contains(QStringLiteral("亮度90")))
        << s.sign->statusText().toStdString();
    EXPECT_GE(s.player().elapsedMs(), playing) << "the programs play on";
    EXPECT_EQ(s.fx.window->outcomeText(), QStringLiteral("亮度已发送"));

    s.fx.window->action(QStringLiteral("N_PowerOff"))->trigger();
    EXPECT_TRUE(s.until([&] { return !s.player().isLit(); }));
    EXPECT_TRUE(s.sign->statusText().startsWith(QStringLiteral("关机")));
    s.fx.window->action(QStringLiteral("N_PowerOn"))->trigger();
    EXPECT_TRUE(s.until([&] { return s.player().isLit(); }));

    s.fx.window->action(QStringLiteral("N_Pause"))->trigger();
    EXPECT_TRUE(s.until([&] { return s.player().isPaused(); }));
    s.fx.window->action(QStringLiteral("N_Resume"))->trigger();
    EXPECT_TRUE(s.until([&] { return !s.player().isPaused(); }));

    s.withDialog<BorderDialog>([](BorderDialog& d) {
        d.borderBox()->setChecked(true);
        clickButton(d, QStringLiteral("发送"));
    });
    s.fx.window->action(QStringLiteral("T_Border"))->trigger();
    EXPECT_TRUE(s.until([&] { return s.player().content().border; }));
    const LedImage framed = s.player().frame();
    // The top and bottom rows hold 128 pixels. The border lights about half of them yellow, and
    // the range 60–68 leaves room for the flowing border's position.
    int yellow = 0;
    for (int x = 0; x < 64; ++x)
        for (int y : {0, 15})
            yellow += framed.at(x, y) == LedImage::Yellow ? 1 : 0;
    EXPECT_GE(yellow, 60) << "half the top and bottom rows: the border of a two-colour sign";
    EXPECT_LE(yellow, 68);

    // The clock set: the card's clock, and the power timer with it.
    s.fx.app->devices.clock = [] { return QDateTime(QDate(2009, 5, 10), QTime(23, 30, 0)); };
    s.withDialog<TimerDialog>([](TimerDialog& d) {
        d.powerOnPicker()->setTime(QTime(7, 0));
        d.powerOffPicker()->setTime(QTime(22, 30));
        clickButton(d, QStringLiteral("发送"));
    });
    s.fx.window->action(QStringLiteral("T_Calibrate"))->trigger();
    EXPECT_TRUE(s.until([&] { return s.player().clock().date() == QDate(2009, 5, 10); }));
    EXPECT_LE(std::abs(s.player().clock().secsTo(QDateTime(QDate(2009, 5, 10), QTime(23, 30, 0)))), 2);
    EXPECT_FALSE(s.player().isLit()) << "23:30 lies outside 07:00-22:30";
    EXPECT_EQ(s.fx.window->outcomeText(), QStringLiteral("开关机时间已发送，显示屏时间已校准"));
    EXPECT_EQ(s.player().content().programs.size(), 1) << "no control frame touched the programs";
}

// A DeviceRig uses a real card on a line. Power-off reaches that card, and the built-in card is
// never started.
TEST(VirtualSignFollows, ARealCardIsNotTheBuiltInOne)
{
    DeviceRig rig;
    rig.open();
    rig.trigger("N_PowerOff");
    EXPECT_EQ(rig.card.power(), 0);
    EXPECT_EQ(rig.context->virtualCard(), nullptr) << "nothing started the built-in card";
    EXPECT_EQ(rig.card.storePath(), QString()) << "a card on a line keeps no project store";
}
