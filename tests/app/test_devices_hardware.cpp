// The administrator prompt and the hardware configuration dialog against the
// virtual card on a pseudo-terminal.

#include "app/hardwaredialog.h"
#include "app/hardwaredialog_refit.h"
#include "app/mainwindow.h"
#include "app/managerdialog.h"
#include "link/signconnection.h"
#include "protocol/frames.h"
#include "support_devices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// Raised once for each wrong password.
const QString kWrongPassword = QStringLiteral("密码错误,请重新录入。");
// Raised whenever a saved or read screen size makes the programs' zones refit.
const QString kRefitMessage =
    QStringLiteral("该注意显示屏的大小改变,系统对各节目做自适应调整,请\r\n"
                   "查看一下当前节目表中的所有节目的分区大小和信息是否还符合你的要求。");

// Makes the tab current before returning it, as a user would before clicking a button on that
// page.
QWidget& page(HardwareDialog& d, int i)
{
    d.pages()->setCurrentIndex(i);
    return *d.pages()->widget(i);
}

ZoneRecord zone(int height, int width)
{
    ZoneRecord z;
    z.zoneHeight = height;
    z.zoneWidth = width;
    return z;
}

} // namespace

// refitZones resizes program 1's zones to a 256×32 screen by layout template. Template 1 gives
// zone 1 the whole screen. Template 2 keeps a top zone lower than the screen (16), gives the
// bottom the rest (32−16=16), and stretches both to width 256. Template 3 keeps the left width 100
// and gives the right the remaining 156, both at full height 32. Template 4 keeps the top zone's
// height 8, gives the bottom pair 24, keeps the bottom-left width 40 and gives the bottom-right
// the remaining 216.
TEST(HardwareRefit, ZonesFollowTheNewScreenByTemplate)
{
    struct Case
    {
        const char* name;
        int layoutTemplate;
        // Index 0 holds slot 1, hence the s − 1 below.
        std::array<ZoneRecord, 3> before;         // slots 1..3
        std::array<std::pair<int, int>, 3> after; // height, width
    };
    const Case cases[] = {
        {"template 1 takes the screen",
         1,
         {zone(16, 64), zone(0, 0), zone(0, 0)},
         {{{32, 256}, {0, 0}, {0, 0}}}},
        {"template 2, top lower than the screen",
         2,
         {zone(16, 64), zone(8, 64), zone(0, 0)},
         {{{16, 256}, {16, 256}, {0, 0}}}},
        {"template 2, top as high as the screen",
         2,
         {zone(40, 64), zone(8, 64), zone(0, 0)},
         {{{24, 256}, {8, 256}, {0, 0}}}},
        {"template 3, left narrower",
         3,
         {zone(16, 100), zone(16, 28), zone(0, 0)},
         {{{32, 100}, {32, 156}, {0, 0}}}},
        {"template 4, bottom-left narrower",
         4,
         {zone(8, 64), zone(8, 40), zone(8, 24)},
         {{{8, 256}, {24, 40}, {24, 216}}}},
        {"template 4, bottom-left wider than the screen",
         4,
         {zone(40, 300), zone(8, 300), zone(8, 24)},
         {{{24, 256}, {8, 248}, {8, 24}}}},
    };
    for (const Case& c : cases) {
        ScreenRecord screen;
        screen.program(1).layoutTemplate = c.layoutTemplate;
        for (int s = 1; s <= 3; ++s)
            screen.program(1).zone(s) = c.before[static_cast<size_t>(s - 1)];
        // A second program with the same zones shows that only programs up to the count passed in
        // are refitted.
        screen.program(2) = screen.program(1); // beyond the count: untouched
        // The arguments are the program count, then width and height.
        refitZones(screen, 1, 256, 32);
        for (int s = 1; s <= 3; ++s) {
            const ZoneRecord& z = screen.program(1).zone(s);
            EXPECT_EQ(std::make_pair(z.zoneHeight, z.zoneWidth), c.after[static_cast<size_t>(s - 1)])
                << c.name << ", slot " << s;
        }
        EXPECT_EQ(screen.program(2).zone(1).zoneWidth, c.before[0].zoneWidth) << c.name;
    }
}

// The password check is case-sensitive, so "ab9" fails, and an empty entry fails too. The prompt
// stays open until the right entry, so attempts ends at 3 with two wrong-password messages.
TEST(HardwarePrompt, WrongPasswordKeepsThePromptRightOneOpensTheDialog)
{
    DeviceRig rig;
    rig.open({QStringLiteral("B类卡"), 64, 16, {}, [](ProjectState& s) {
                  s.screen.password = QStringLiteral("Ab9");
              }});
    int attempts = 0;
    bool opened = false;
    bool emptyAtStart = false;
    rig.onDialog<AdminPasswordDialog>([&](AdminPasswordDialog& d) {
        emptyAtStart = d.entry()->text().isEmpty();
        for (const char* typed : {"ab9", "", "Ab9"}) {
            ++attempts;
            d.entry()->setText(QString::fromUtf8(typed));
            d.confirmButton()->click();
            // Stops typing once the prompt accepts, so the count shows that exactly the third
            // entry opened it.
            if (d.result() == QDialog::Accepted)
                break;
        }
        return d.result();
    });
    // Catches whichever dialog opens after the prompt; the commands must still be off while it is
    // open.
    rig.onOther = [&](QDialog& d) {
        opened = qobject_cast<HardwareDialog*>(&d) != nullptr;
        EXPECT_FALSE(rig.context->commands.isEnabled());
        return int(QDialog::Rejected);
    };
    rig.trigger("N_Hardware");
    EXPECT_EQ(attempts, 3);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(emptyAtStart);
    EXPECT_EQ(rig.fx.dialogs.messages, (std::vector<QString>{kWrongPassword, kWrongPassword}));
    EXPECT_TRUE(rig.context->commands.isEnabled());

    // Cancelled, nothing opens; typed text from before does not linger.
    opened = false;
    rig.onDialog<AdminPasswordDialog>([&](AdminPasswordDialog& d) {
        emptyAtStart = d.entry()->text().isEmpty();
        d.entry()->setText(QStringLiteral("x"));
        clickButton(d, QStringLiteral("取消"));
        return d.result();
    });
    rig.trigger("T_Hardware");
    EXPECT_TRUE(emptyAtStart);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(rig.context->commands.isEnabled());
}

// 取消密码 clears the password and sets the user name to 735 in memory only, leaving the file as it
// was; an empty entry then opens the prompt, and 恢复出厂密码 sets the password to 735.
TEST(HardwarePrompt, ClearedPasswordAcceptsAnEmptyEntryFactoryRestores735)
{
    DeviceRig rig;
    rig.open({QStringLiteral("B类卡"), 64, 16, {}, [](ProjectState& s) {
                  s.screen.password = QStringLiteral("old");
              }});
    withHardwareDialog(rig, [](HardwareDialog& d) { clickButton(page(d, 1), QStringLiteral("取消密码")); });
    EXPECT_TRUE(rig.fx.state.screen.password.isEmpty());
    EXPECT_EQ(rig.fx.state.screen.userName, QStringLiteral("735"));
    EXPECT_EQ(rig.fx.state.statusPanels[PanelUser], QStringLiteral("注册用户:735"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("用户信息"), QStringLiteral("密码")), QStringLiteral("old"))
        << "取消密码 writes nothing";

    bool accepted = false;
    rig.onDialog<AdminPasswordDialog>([&](AdminPasswordDialog& d) {
        d.confirmButton()->click();
        accepted = d.result() == QDialog::Accepted;
        return d.result();
    });
    rig.onOther = [&](QDialog& d) {
        if (auto* dialog = qobject_cast<HardwareDialog*>(&d))
            clickButton(page(*dialog, 1), QStringLiteral("恢复出厂密码"));
        return int(QDialog::Rejected);
    };
    rig.trigger("T_Hardware");
    EXPECT_TRUE(accepted) << "an empty entry matches an empty password";
    EXPECT_EQ(rig.fx.state.screen.password, QStringLiteral("735"));
}

TEST(HardwarePrompt, AccountSaveChecksTheOldAccountAndWritesTheProjectFile)
{
    DeviceRig rig;
    rig.open({QStringLiteral("B类卡"), 64, 16, {}, [](ProjectState& s) {
                  s.screen.userName = QStringLiteral("u");
                  s.screen.password = QStringLiteral("p");
              }});
    // The same account is set in both the screen and the hw record.
    rig.fx.state.hw.userName = QStringLiteral("u");
    rig.fx.state.hw.password = QStringLiteral("p");
    withHardwareDialog(rig, [](HardwareDialog& d) {
        QWidget& user = page(d, 1);
        d.oldUserEntry()->setText(QStringLiteral("u"));
        d.oldPasswordEntry()->setText(QStringLiteral("wrong"));
        d.newUserEntry()->setText(QStringLiteral("boss"));
        d.newPasswordEntry()->setText(QStringLiteral("s3"));
        // The first save uses a wrong old password and is refused with one message; the second,
        // with the right one, stores the new account in memory and in the file.
        clickButton(user, QStringLiteral("保存设置"));
        d.oldPasswordEntry()->setText(QStringLiteral("p"));
        clickButton(user, QStringLiteral("保存设置"));
    });
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{QStringLiteral("用户信息录入不正确.")});
    EXPECT_EQ(rig.fx.state.screen.password, QStringLiteral("s3"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("用户信息"), QStringLiteral("用户名")), QStringLiteral("boss"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("用户信息"), QStringLiteral("密码")), QStringLiteral("s3"));
}

TEST(HardwareDialog, CardClassSetsTheSpeedAtOnce)
{
    for (const char* model : {"A类卡", "B类卡"}) {
        // model[0] is the first byte of the UTF-8 literal, 'A' or 'B', so the virtual card behaves
        // like the chosen model.
        DeviceRig rig(model[0] == 'A' ? 'A' : 'B');
        rig.open({QString::fromUtf8(model)});
        bool readVisible = true;
        int dirty = -1;
        withHardwareDialog(rig, [&](HardwareDialog& d) {
            readVisible = !d.readButton()->isHidden();
            dirty = d.settingsDirty;
        });
        const bool classA = model[0] == 'A';
        EXPECT_EQ(readVisible, !classA) << model;
        // The dialog opens with settingsDirty at 0.
        EXPECT_EQ(dirty, 0) << model;
        EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏串口"), QStringLiteral("波特率")),
                  classA ? QStringLiteral("115200") : QStringLiteral("19200"))
            << model << ": B and C cards talk at 19200 from the opening on";
    }
}

// Saving a new size refits the programs' zones, writes size and zones to the file, and updates the
// status panels.
TEST(HardwareDialog, SaveRefitsTheProgramsAndShowsTheScreen)
{
    DeviceRig rig;
    rig.open({QStringLiteral("B类卡"), 128, 32, {2, 4}, [](ProjectState& s) {
                  s.program(1).zone(1).zoneHeight = 16;
                  s.program(1).zone(2).zoneHeight = 16;
              }});
    withHardwareDialog(rig, [](HardwareDialog& d) {
        d.widthBox()->setValue(256);
        d.heightBox()->setValue(48);
        d.unitBoardGroup()->button(2)->click();
        EXPECT_EQ(d.settingsDirty, 200);
        EXPECT_FALSE(d.dataLogicBox()->isChecked()) << "unit board 2 clears both logic levels";
        clickButton(page(d, 0), QStringLiteral("保存设置"));
        // Saving sets settingsDirty back to 0.
        EXPECT_EQ(d.settingsDirty, 0);
    });
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{kRefitMessage});
    const ProjectState& s = rig.fx.state;
    EXPECT_EQ(s.screen.screenWidth, 256);
    EXPECT_EQ(s.hw.screenHeight, 48);
    EXPECT_EQ(s.program(1).zone(2).zoneHeight, 32);
    EXPECT_EQ(s.program(1).zone(2).zoneWidth, 256);
    EXPECT_EQ(s.statusPanels[PanelUnitBoard], QStringLiteral("P10单元板"));
    EXPECT_EQ(s.statusPanels[PanelScreenSize], QStringLiteral("显示屏大小:48*256"));
    EXPECT_EQ(rig.fx.window->findChild<QLabel*>(QStringLiteral("statusPanel2"))->text(),
              QStringLiteral("P10单元板"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏参数"), QStringLiteral("显示屏宽度")),
              QStringLiteral("256"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("节目1"), QStringLiteral("左分区高度")), QStringLiteral("32"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("节目2"), QStringLiteral("上分区宽度")), QStringLiteral("256"));
}

// With settingsDirty at 0, 发送 sends at once and raises no box; after a width change it saves
// first, which the refit message shows, and then sends a different frame.
TEST(HardwareDialog, SendToCardSavesFirstOnlyWhenSomethingChanged)
{
    DeviceRig rig;
    rig.open({QStringLiteral("B类卡"), 128, 32, {1}});
    withHardwareDialog(rig, [&](HardwareDialog& d) {
        d.sendButton()->click();
        EXPECT_TRUE(rig.fx.dialogs.messages.empty()) << "nothing changed: sent at once";
        const QByteArray first = rig.card.settingsFrame();
        EXPECT_EQ(first.size(), kScreenSettingsLength);

        d.widthBox()->setValue(192);
        d.sendButton()->click();
        EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{kRefitMessage});
        EXPECT_NE(rig.card.settingsFrame(), first);
        EXPECT_TRUE(d.sendButton()->isEnabled());
    });
    EXPECT_EQ(rig.fx.state.screen.screenWidth, 192);
    EXPECT_EQ(rig.fx.state.program(1).zone(1).zoneWidth, 192);
}

TEST(HardwareDialog, ReadBackFromABClassCardFillsTheDialogAndSaves)
{
    DeviceRig rig('C'); // it reports its own class: the read changes B to C
    rig.open({QStringLiteral("B类卡"), 128, 32, {1}});
    // The card holds other settings than the project.
    ScreenRecord onCard = rig.fx.state.screen;
    onCard.screenWidth = 160;
    onCard.screenHeight = 48;
    onCard.colourType = 1;
    onCard.unitBoardType = 3;
    // The settings frame is sent straight over the connection before the dialog opens, so the card
    // holds other values than the project, and the read has something to change.
    ASSERT_TRUE(rig.context->connection->exchange()
                    .send(screenSettingsFrame(onCard, rig.fx.state.hw), 1200)
                    .acknowledged);

    withHardwareDialog(rig, [&](HardwareDialog& d) {
        ASSERT_FALSE(d.readButton()->isHidden());
        d.readButton()->click();
        EXPECT_EQ(d.widthBox()->value(), 160);
        EXPECT_EQ(d.heightBox()->value(), 48);
        EXPECT_EQ(d.colourTypeBox()->currentIndex(), 1);
        EXPECT_EQ(d.unitBoardGroup()->checkedId(), 3);
        // The card reports its own class, so the read switches the class choice, and the file's
        // card model becomes C类卡.
        EXPECT_EQ(d.cardClassGroup()->checkedId(), 2);
        EXPECT_EQ(d.settingsDirty, 0) << "the read saves what it read";
    });
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{kRefitMessage});
    EXPECT_EQ(rig.fx.state.hw.screenWidth, 160);
    EXPECT_EQ(rig.fx.state.screen.cardModel, QStringLiteral("C类卡"));
    EXPECT_EQ(rig.fx.state.program(1).zone(1).zoneHeight, 48);
}

// The third case sets up a B-class screen with an A-class card, so a reply is awaited on a line
// that never answers.
TEST(HardwareDialog, CommunicationTestByCardClass)
{
    struct Case
    {
        char card;
        const char* model;
        QString message;
    };
    const Case cases[] = {
        {'B', "B类卡", QStringLiteral("通讯测试,通讯正常。")},
        {'A', "A类卡", QStringLiteral("A类卡请查看显示屏上是不是显示《通讯测试》,如果是通讯正常。")},
        {'A', "B类卡", QString::fromUtf8(kNoReplyMessage)}, // a silent line
    };
    for (const Case& c : cases) {
        DeviceRig rig(c.card);
        rig.open({QString::fromUtf8(c.model)});
        withHardwareDialog(rig,
                           [](HardwareDialog& d) { clickButton(page(d, 2), QStringLiteral("通讯测试")); });
        EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{c.message}) << c.model;
        // Only the silent line's message is an error box; the others inform.
        const bool silent = c.message == QString::fromUtf8(kNoReplyMessage);
        EXPECT_EQ(rig.fx.dialogs.takeErrors(),
                  silent ? std::vector<QString>{c.message} : std::vector<QString>{})
            << c.model;
        // The communication test frame, starting "CON", is sent in every case, including the
        // silent one.
        ASSERT_FALSE(rig.card.log().empty());
        EXPECT_TRUE(rig.card.log().back().bytes.startsWith("CON")) << c.model;
    }
}

// The unit-board check sends a frame starting "Tes", and the card answers, so no no-reply message
// appears.
TEST(HardwareDialog, UnitBoardTestReachesTheCard)
{
    DeviceRig rig;
    rig.open();
    withHardwareDialog(rig, [](HardwareDialog& d) { clickButton(page(d, 2), QStringLiteral("单元板检测")); });
    ASSERT_FALSE(rig.card.log().empty());
    EXPECT_TRUE(rig.card.log().back().bytes.startsWith("Tes"));
    for (const QString& m : rig.fx.dialogs.messages)
        EXPECT_NE(m, QString::fromUtf8(kNoReplyMessage));
}
