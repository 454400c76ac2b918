// Power, pause, the clock and timer, brightness and flowing-border commands
// from the main window, against the virtual card on a pseudo-terminal.

#include "app/borderdialog.h"
#include "app/lightdialog.h"
#include "app/mainwindow.h"
#include "app/timerdialog.h"
#include "link/devicecommands.h"
#include "link/signconnection.h"
#include "support_devices.h"
#include "support_translator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// Wrapped once as a QString so it compares directly with the recorded dialog messages, which are
// QStrings.
const QString kNoReply = QString::fromUtf8(kNoReplyMessage);

// The main window's command texts in a made-up second language: every
// caption and hint marked "EN:".
QString mainWindowInEnglish(const QByteArray& context, const QString& text)
{
    // Any other context gets an empty string back, so only the main window's command captions and
    // hints carry the prefix that the hints test looks for.
    if (context == "MainWindowCommands")
        return QStringLiteral("EN:") + text;
    return QString();
}

// Fields are taken as written, with months and days starting at 1 as QDate expects; the result
// serves both as the rig's fixed clock and as input to clockPanelText.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

// Power and pause commands reach the card; all commands are switched off while each frame is out
// and switched back on afterwards.
TEST(DeviceControl, PowerAndPauseReachTheCardWithTheCommandsDisabledMeanwhile)
{
    DeviceRig rig;
    rig.open();
    // Starts true, so the EXPECT_FALSE below fails if no frame ever reaches the card instead of
    // passing by default.
    bool enabledDuring = true;
    // The lambda runs as each frame lands on the card, which is while the command is still in
    // flight, so it samples T_Send's state at that moment; the card as context object ties the
    // connection to the card's lifetime.
    QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card,
                     [&] { enabledDuring = rig.fx.window->action(QStringLiteral("T_Send"))->isEnabled(); });
    // Read fresh after each trigger, so every step checks its own status text rather than an
    // earlier one.
    const auto outcome = [&rig] { return rig.fx.window->outcomeText(); };
    rig.trigger("N_PowerOff");
    EXPECT_EQ(rig.card.power(), 0);
    EXPECT_FALSE(enabledDuring) << "disableAll while the frame is out";
    EXPECT_EQ(outcome(), QStringLiteral("已关机")) << "the status bar says what happened";
    rig.trigger("N_PowerOn");
    EXPECT_EQ(rig.card.power(), 1);
    EXPECT_EQ(outcome(), QStringLiteral("已开机"));
    rig.trigger("N_Pause");
    EXPECT_EQ(rig.card.pause(), 1);
    EXPECT_EQ(outcome(), QStringLiteral("已暂停显示"));
    rig.trigger("N_Resume");
    EXPECT_EQ(rig.card.pause(), 0);
    EXPECT_EQ(outcome(), QStringLiteral("已继续显示"));
    // None of the four commands raised a box.
    EXPECT_TRUE(rig.fx.dialogs.messages.empty());
    EXPECT_TRUE(rig.fx.window->action(QStringLiteral("T_Send"))->isEnabled()) << "enableAll afterwards";
    EXPECT_TRUE(rig.fx.window->action(QStringLiteral("N_Pause"))->isEnabled());
}

// The same silent card is tried under each model; only the B-class model waits for a reply and
// reports its absence.
TEST(DeviceControl, SilentCardReportsNoReplyOnlyForBClassScreens)
{
    for (const QString& model : {QStringLiteral("B类卡"), QStringLiteral("A类卡")}) {
        DeviceRig rig('A'); // an A-class card never answers
        rig.open({model});
        rig.trigger("N_PowerOn");
        // The power frame still lands on the card; only the answer is missing, so the state
        // changes under both models.
        EXPECT_EQ(rig.card.power(), 1) << model.toStdString();
        // B-class expects exactly one no-reply message; A-class expects none at all.
        const std::vector<QString> expected =
            model == QStringLiteral("B类卡") ? std::vector<QString>{kNoReply} : std::vector<QString>{};
        EXPECT_EQ(rig.fx.dialogs.messages, expected) << model.toStdString();
        // takeErrors returning the same single message shows it was raised as an error box and not
        // as plain information.
        EXPECT_EQ(rig.fx.dialogs.takeErrors(), expected) << "the no-reply message is an error box";
        EXPECT_EQ(rig.fx.window->outcomeText(), model == QStringLiteral("B类卡")
                                                    ? QStringLiteral("开机没有成功")
                                                    : QStringLiteral("已开机"))
            << "the box and the status bar agree";
    }
}

// Date, time and weekday are run together with no separators or zero padding (8点6分1秒); the names
// list starts at Sunday, and the second case, 10 May 2009, checks that a Sunday picks its first
// entry.
TEST(DeviceControl, ClockPanelReadsDateTimeAndWeekdayRunTogether)
{
    const QStringList names = {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                               QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                               QStringLiteral("星期六")};
    EXPECT_EQ(clockPanelText(at(2009, 5, 7, 8, 6, 1), names), QStringLiteral("2009年5月7日8点6分1秒星期四"));
    EXPECT_EQ(clockPanelText(at(2009, 5, 10, 23, 59, 59), names),
              QStringLiteral("2009年5月10日23点59分59秒星期日"));
}

TEST(DeviceControl, TimerSendSetsTheCardClockAndStoresThePowerTimes)
{
    DeviceRig rig;
    rig.open();
    // Fixing the clock keeps the dialog's panel and the clock bytes sent to the card the same on
    // every run.
    rig.context->clock = [] { return at(2009, 5, 10, 8, 6, 1); }; // a Sunday
    // Sampled inside the dialog callback, that is while the timer dialog is open, to show commands
    // are off for its whole life.
    bool disabledInside = false;
    rig.onDialog<TimerDialog>([&](TimerDialog& d) {
        disabledInside = !rig.context->commands.isEnabled();
        // tick refreshes the clock panel from the fixed clock before its text is checked.
        d.tick();
        EXPECT_EQ(d.clockPanel()->text(), QStringLiteral("2009年5月10日8点6分1秒星期日"));
        d.powerOnPicker()->setTime(QTime(7, 0));
        d.powerOffPicker()->setTime(QTime(22, 30));
        clickButton(d, QStringLiteral("发送"));
        // The dialog is closed by rejection after 发送, so the send and the stored times must come
        // from the button itself.
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Calibrate");
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(rig.context->commands.isEnabled());
    // yy mm dd weekday(Sunday 0) hh mm ss, power on h m, power off h m.
    EXPECT_EQ(rig.card.clock(), QByteArray::fromHex("09050A000806010700161E"));
    // Stored as plain decimal text, so minute 0 reads "0" rather than "00".
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("开机时间小时")),
              QStringLiteral("7"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("开机时间分钟")),
              QStringLiteral("0"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("关机时间小时")),
              QStringLiteral("22"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("关机时间分钟")),
              QStringLiteral("30"));
    // The hour is read from the hw record and the minute from the screen record, so both copies
    // are seen to take the new times.
    EXPECT_EQ(rig.fx.state.hw.powerOffHour, 22);
    EXPECT_EQ(rig.fx.state.screen.powerOffMinute, 30);
    EXPECT_TRUE(rig.fx.dialogs.messages.empty());
    EXPECT_EQ(rig.fx.window->outcomeText(), QStringLiteral("开关机时间已发送，显示屏时间已校准"));
}

// With the card unplugged, the send fails and raises an error, yet the picked times still reach
// the project file.
TEST(DeviceControl, TimesAreStoredEvenWhenTheCardIsGone)
{
    DeviceRig rig;
    rig.open();
    rig.unplug();
    rig.onDialog<TimerDialog>([&](TimerDialog& d) {
        d.powerOnPicker()->setTime(QTime(6, 15));
        clickButton(d, QStringLiteral("发送"));
        return int(QDialog::Rejected);
    });
    rig.trigger("N_Timer");
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{QString::fromUtf8(kSendFailedMessage)});
    EXPECT_EQ(rig.fx.dialogs.takeErrors(), std::vector<QString>{QString::fromUtf8(kSendFailedMessage)});
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("开机时间分钟")),
              QStringLiteral("15"));
    // The commands come back on even after a failed send, so a missing card never leaves the
    // window locked.
    EXPECT_TRUE(rig.context->commands.isEnabled());
    EXPECT_EQ(rig.fx.window->outcomeText(), QStringLiteral("开关机时间和校时没有发送成功"));
}

// 保存 keeps the brightness settings without touching the card; the reopened dialog shows them and
// 发送 then sends them.
TEST(DeviceControl, BrightnessSaveStoresLevel200AndSendsNothing)
{
    DeviceRig rig;
    rig.open();
    rig.onDialog<BrightnessDialog>([&](BrightnessDialog& d) {
        EXPECT_EQ(d.dayLevel()->count(), 200);
        EXPECT_EQ(d.dayLevel()->itemText(0), QStringLiteral("1(最暗)"));
        EXPECT_EQ(d.dayLevel()->itemText(199), QStringLiteral("200(最亮)"));
        // The list is 0-based and the levels start at 1, so index 199 is level 200.
        d.dayLevel()->setCurrentIndex(199);
        d.nightStart()->setTime(QTime(19, 45));
        clickButton(d, QStringLiteral("保存"));
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Brightness");
    // Level 200 is stored in both the screen and the hw record.
    EXPECT_EQ(rig.fx.state.screen.dayBrightness, 200);
    EXPECT_EQ(rig.fx.state.hw.dayBrightness, 200);
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("白天亮度")), QStringLiteral("200"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("晚上亮度时间分钟")),
              QStringLiteral("45"));
    EXPECT_TRUE(rig.card.log().empty()) << "保存 does not contact the card";
    EXPECT_EQ(rig.fx.window->outcomeText(), QStringLiteral("亮度已保存"));

    // Reopened, the dialog shows what was saved; 发送 sends it.
    rig.onDialog<BrightnessDialog>([&](BrightnessDialog& d) {
        // The reopened dialog reads back what 保存 stored: the index and the night start time.
        EXPECT_EQ(d.dayLevel()->currentIndex(), 199);
        EXPECT_EQ(d.nightStart()->time(), QTime(19, 45));
        clickButton(d, QStringLiteral("发送"));
        return int(QDialog::Rejected);
    });
    rig.trigger("N_Brightness");
    // The brightness frame must be six bytes long; byte 4 carries the day level and byte 3 the
    // night-start minute, 45.
    ASSERT_EQ(rig.card.brightness().size(), 6);
    // QByteArray::at returns a char, which is signed on most platforms and would read 200 as -56,
    // hence the cast.
    EXPECT_EQ(static_cast<uint8_t>(rig.card.brightness().at(4)), 200);
    EXPECT_EQ(rig.card.brightness().at(3), 45);
    EXPECT_EQ(rig.fx.window->outcomeText(), QStringLiteral("亮度已发送"));
}

// The border dialog's box keeps its ticked state between openings, and each send switches the
// card's border to match.
TEST(DeviceControl, FlowingBorderDialogKeepsItsBoxBetweenOpenings)
{
    DeviceRig rig;
    rig.open();
    rig.onDialog<BorderDialog>([&](BorderDialog& d) {
        d.borderBox()->setChecked(true);
        clickButton(d, QStringLiteral("发送"));
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Border");
    EXPECT_EQ(rig.card.border(), true);
    EXPECT_EQ(rig.fx.window->outcomeText(), QStringLiteral("流水边框已打开"));
    // Starts false, so the check fails if the second dialog never opens.
    bool stillTicked = false;
    rig.onDialog<BorderDialog>([&](BorderDialog& d) {
        stillTicked = d.borderBox()->isChecked();
        d.borderBox()->setChecked(false);
        clickButton(d, QStringLiteral("发送"));
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Border");
    EXPECT_TRUE(stillTicked);
    EXPECT_EQ(rig.card.border(), false);
    EXPECT_EQ(rig.fx.window->outcomeText(), QStringLiteral("流水边框已关闭"));
}

// Each command shows its own hint as tooltip and status tip, or its caption
// as tooltip when it has none, in whichever language the window is shown.
TEST(DeviceControl, CommandsShowTheirOwnHints)
{
    // The translator is built before the rig and outlives it, because the rig lives in the inner
    // block; the window is therefore created with the translator in place and destroyed before it.
    // In the Chinese pass the pointer is null and no translator is installed.
    for (const bool english : {false, true}) {
        std::unique_ptr<test::RuleTranslator> translator(
            english ? new test::RuleTranslator(mainWindowInEnglish) : nullptr);
        {
            DeviceRig rig;
            MainWindow& window = rig.open();
            // Empty in the Chinese pass, so one set of checks serves both languages.
            const QString prefix = english ? QStringLiteral("EN:") : QString();
            const QAction* hardware = window.action(QStringLiteral("T_Hardware"));
            EXPECT_EQ(hardware->toolTip(), prefix + QStringLiteral("显示屏硬件设置")) << english;
            // A command with a hint of its own uses it for both tips.
            EXPECT_EQ(hardware->statusTip(), hardware->toolTip()) << english;
            const QAction* border = window.action(QStringLiteral("T_Border")); // no hint of its own
            EXPECT_EQ(border->toolTip(), prefix + QStringLiteral("流水边框")) << english;
            // A command with only a caption uses the caption as its tooltip and leaves the status
            // tip empty.
            EXPECT_TRUE(border->statusTip().isEmpty()) << english;
        }
    }
}

// The switch every device command's action follows.
TEST(DeviceCommands, SwitchAndItems)
{
    // DeviceCommands is the one switch behind every device command's action; seen records each
    // enabledChanged in order.
    DeviceCommands commands;
    std::vector<bool> seen;
    QObject::connect(&commands, &DeviceCommands::enabledChanged, &commands,
                     [&seen](bool enabled) { seen.push_back(enabled); });
    {
        // While the guard lives the switch is off; leaving the block turns it back on.
        DeviceCommandsGuard guard(commands);
        EXPECT_FALSE(commands.isEnabled());
        // The Qt property "enabled" reports the same state as isEnabled.
        EXPECT_FALSE(commands.property("enabled").toBool());
    }
    EXPECT_TRUE(commands.isEnabled());
    commands.enableAll(); // already enabled: no signal
    // Exactly two signals arrive, one from the guard's start and one from its end; the redundant
    // enableAll adds none.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));

    ASSERT_EQ(DeviceCommands::items().size(), 19u);
    int menuPause = 0;
    // Counts items captioned 暂停显示 that sit anywhere but the hidden toolbar; none may, so the
    // switch never reaches a pause item outside the hidden toolbar.
    for (const DeviceCommandItem& item : DeviceCommands::items())
        if (item.caption == QStringLiteral("暂停显示") && item.bar != DeviceCommandItem::HiddenToolbar)
            ++menuPause;
    EXPECT_EQ(menuPause, 0) << "the menu's own pause stays enabled";
}
