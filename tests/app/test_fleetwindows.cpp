// The "显示屏列表" window and the send to many: the project's list is shown,
// chosen signs (a card on a pseudo-terminal and the built-in virtual card)
// get the project with one progress row each, and power, brightness and the
// clock from the commands menu, and a list that cannot be read is shown with
// its reason and never overwritten.
#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/findingsdialog.h"
#include "app/fleetwindows.h"
#include "app/language.h"
#include "app/portaddressbox.h"
#include "download/contentcheck.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "render/fonts.h"
#include "sim/cardcontent.h"
#include "sim/virtualcard.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <utility>

using namespace dotsign;

namespace {

// Answers every question with Yes and records every box; an error box that
// no test took (with takeErrors) fails the test at its end.
class RecordingDialogs : public Dialogs
{
public:
    // Records the question and always answers Yes, so send confirmations in the fixture tests go
    // ahead.
    bool question(QWidget*, const QString& text) override
    {
        questions << text;
        return true;
    }
    // Box texts are kept; TearDown fails the test if any error text is still here.
    void information(QWidget*, const QString& text) override { informations << text; }
    void error(QWidget*, const QString&, const QString& text) override { errors << text; }
    // Returns 0, which is QDialog::Rejected, so every dialog run through this object is cancelled
    // without ever being shown.
    int exec(QDialog&) override { return 0; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    // std::exchange returns the collected errors and leaves the list empty, which is how a test
    // marks its expected error boxes as seen before TearDown checks.
    QStringList takeErrors() { return std::exchange(errors, {}); }

    QStringList questions, informations, errors;
};

// Answers questions with `answer` and presses Enter in every dialog, as an
// operator in a hurry would; records what was asked and shown.
class EnterDialogs : public RecordingDialogs
{
public:
    // The base class still records the text, so tests can assert on what was asked, but the reply
    // is the configurable answer instead of Yes.
    bool question(QWidget* parent, const QString& text) override
    {
        RecordingDialogs::question(parent, text);
        return answer;
    }
    // Shows the dialog for real and presses Return, so the dialog's own default button decides the
    // result; the object name is logged first so tests can see which dialogs appeared.
    int exec(QDialog& dialog) override
    {
        shown << dialog.objectName();
        dialog.show();
        // -1 is neither Accepted (1) nor Rejected (0), so a result still at -1 would mean Return
        // triggered no button.
        dialog.setResult(-1);
        QTest::keyClick(&dialog, Qt::Key_Return);
        return dialog.result();
    }
    bool answer = true;
    QStringList shown;
};

// The exact confirmation text, including its \r\n break, which both the single send and the group
// send must ask.
const QString kSendQuestion =
    QStringLiteral("请确定是否发送当前这些节目到显示屏内?\r\n发送按'Yes',不发送按'NO'.");

class FleetWindowsTest : public ::testing::Test
{
protected:
    // Each test starts from a fresh copy of the sample project in its own temporary folder, loaded
    // back from its file. The screen settings are copied into the hardware settings and the card
    // is started; a failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        installLedFontSubstitutions();
        ASSERT_TRUE(
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"))
                .ok);
        ASSERT_TRUE(LoadProject(state, state.projectFilePath).ok);
        copyScreenToHardwareSettings(state);
        ASSERT_TRUE(card.start().ok);
    }

    void TearDown() override
    {
        // Error boxes a test expected must be taken with takeErrors; any left over fail the test
        // here with their texts joined.
        EXPECT_TRUE(dialogs.errors.isEmpty()) << "error boxes: " << dialogs.errors.join(" | ").toStdString();
    }

    // Replaces the sign list at the path SignList::pathFor derives from the project file. The
    // QFile closes at the end of scope, so the bytes are on disk before a window reads them.
    void writeList(const QByteArray& text)
    {
        QFile file(SignList::pathFor(state.projectFilePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir root;
    ProjectState state;
    RecordingDialogs dialogs;
    LedPlanes planes;
    // Its portPath is what the lists below write as the door sign's link.
    VirtualCard card{CardOptions{2, 'C', 0, 0, {}, 0}};
};

} // namespace

TEST_F(FleetWindowsTest, ChosenSignsGetTheProjectWithARowEach)
{
    // Two signs, the pseudo-terminal card and the built-in virtual card named by its link, and
    // selectAll chooses both.
    writeList("[door]\nlink = " + card.portPath().toUtf8() +
              "\nclass = C\naddress = 2\nbaud = 115200\n\n[built-in]\nlink = 虚拟显示屏\nbaud = 115200\n");
    DeviceContext context(state, dialogs, &planes);
    SignListWindow list(context);
    list.reload();
    ASSERT_EQ(list.table()->rowCount(), 2);
    EXPECT_EQ(list.table()->item(0, 1)->text(), card.portPath());
    list.table()->selectAll();
    ASSERT_EQ(list.chosen().size(), 2);

    list.sendToChosen();
    auto* window = list.findChild<FleetSendWindow*>();
    ASSERT_NE(window, nullptr);
    // While the group send runs the single-sign commands are disabled; they are checked again
    // after the window closes.
    EXPECT_FALSE(context.commands.isEnabled()) << "no single-sign command while the lines are busy";
    QEventLoop loop;
    QObject::connect(window, &FleetSendWindow::finished, &loop, &QEventLoop::quit);
    // The loop ends on finished or after 120 seconds, so a hung send fails the checks below
    // instead of blocking. If the send already ended, exec is skipped, since finished would not be
    // emitted again.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (window->send()->isRunning())
        loop.exec();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(window->send()->outcomes().at(row).state, SignOutcome::Done)
            << window->send()->outcomes().at(row).message.toStdString();
        EXPECT_TRUE(window->table()->item(row, 5)->text().startsWith(QStringLiteral("完成")));
        // Column 5 holds each row's state text and column 3 its time estimate.
        EXPECT_FALSE(window->table()->item(row, 3)->text().isEmpty()); // the estimate
    }
    // One question for all signs together, not one per sign.
    EXPECT_EQ(dialogs.questions, QStringList{kSendQuestion}) << "the group send asks what \"发送\" asks";
    EXPECT_EQ(dialogs.informations, QStringList());
    // The pseudo-terminal card and the virtual card each hold the sample's three programs.
    EXPECT_EQ(card.programs().size(), 3u);
    ASSERT_NE(context.virtualCard(), nullptr);
    EXPECT_EQ(context.virtualCard()->programs().size(), 3u);
    window->close();
    QCoreApplication::processEvents();
    // processEvents lets the events queued by the close run before the commands are checked.
    EXPECT_TRUE(context.commands.isEnabled());
}

TEST_F(FleetWindowsTest, AnUnreadableListIsShownAndNeverOverwritten)
{
    // The third line has no "=" so the list cannot be parsed; no rows are shown and the reason
    // names that line.
    const QByteArray broken = "[door]\nlink = /dev/ttyS0\nthis line is no key\n";
    writeList(broken);
    DeviceContext context(state, dialogs, &planes);
    SignListWindow list(context);
    list.reload();
    EXPECT_EQ(list.table()->rowCount(), 0);
    const QLabel* message = nullptr;
    // Whichever label mentions the third line counts as the message.
    for (const QLabel* label : list.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("第 3 行")))
            message = label;
    EXPECT_NE(message, nullptr);
    // Add and delete stay disabled while the list is unreadable, since writing it back could lose
    // the text that did not parse.
    for (QPushButton* b : list.findChildren<QPushButton*>()) {
        const bool changesTheList =
            b->text() == QStringLiteral("添加") || b->text() == QStringLiteral("删除");
        EXPECT_TRUE(!changesTheList || !b->isEnabled()) << b->text().toStdString();
    }
    // removeSign is called directly, bypassing the disabled button, and the file must still be
    // byte-for-byte the broken text.
    list.removeSign();
    QFile file(SignList::pathFor(state.projectFilePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
}

TEST_F(FleetWindowsTest, ClosingTheListDuringASendStopsItAndGivesTheCommandsBack)
{
    // The list window and its child send window are destroyed at the end of the block below while
    // the send is still in progress.
    writeList("[door]\nlink = " + card.portPath().toUtf8() + "\nclass = C\naddress = 2\nbaud = 4800\n");
    DeviceContext context(state, dialogs, &planes);
    {
        SignListWindow list(context);
        list.reload();
        list.table()->selectAll();
        list.sendToChosen();
        ASSERT_NE(list.findChild<FleetSendWindow*>(), nullptr);
        EXPECT_FALSE(context.commands.isEnabled());
    }
    // Destroying the list during a send must still give the device commands back.
    EXPECT_TRUE(context.commands.isEnabled());
}

// The form adds a sign to the file; a name already in the list is refused
// with the reason and the form comes back, the list unchanged.
TEST_F(FleetWindowsTest, AddingThroughTheFormWritesTheListAndRefusesADuplicate)
{
    // The comment line and the existing door entry must survive the add unchanged at the start of
    // the file.
    writeList("# the shop\n[door]\nlink = /dev/ttyS0\n");
    struct FormDialogs : RecordingDialogs
    {
        QStringList names{QStringLiteral("door"), QStringLiteral("window")};
        // Each run of the form fills in the next name and a network link and accepts.
        int exec(QDialog& d) override
        {
            // Once both names are used the form is rejected, so a third attempt by addSign would
            // be cancelled instead of repeating forever.
            if (names.isEmpty())
                return QDialog::Rejected;
            d.findChild<QLineEdit*>(QStringLiteral("signName"))->setText(names.takeFirst());
            d.findChild<QLineEdit*>(QStringLiteral("signLink"))
                ->setText(QStringLiteral("tcp://10.0.0.5:4001"));
            return QDialog::Accepted;
        }
    } form;
    DeviceContext context(state, form, &planes);
    SignListWindow list(context);
    list.reload();
    // The first attempt duplicates door and produces one error box; the form comes back, window is
    // accepted and the table shows two rows.
    list.addSign(); // "door" is refused, then "window" is taken
    const QStringList refused = form.takeErrors();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.first().contains(QStringLiteral("door")));
    // takeErrors emptied the list, so nothing is left for TearDown.
    EXPECT_TRUE(form.errors.isEmpty());
    EXPECT_EQ(list.table()->rowCount(), 2);
    QFile file(SignList::pathFor(state.projectFilePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The new sign is appended as its own section after the text already there.
    EXPECT_TRUE(text.startsWith("# the shop\n[door]\n"));
    EXPECT_TRUE(text.contains("[window]\nlink = tcp://10.0.0.5:4001\n"));
}

TEST_F(FleetWindowsTest, ChoosingAGroupSelectsItsMembersForTheTestAndTheSend)
{
    // door is in one group, hall in two, stairs shares one of hall's and roof is in none, so each
    // group chooses a different set.
    writeList("[door]\nlink = " + card.portPath().toUtf8() +
              "\nclass = C\naddress = 2\nbaud = 115200\ngroups = 门口\n\n"
              "[hall]\nlink = /dev/null\ngroups = 一楼, 全部门店\n\n"
              "[stairs]\nlink = /dev/null\ngroups = 一楼\n\n"
              "[roof]\nlink = /dev/null\n");
    DeviceContext context(state, dialogs, &planes);
    SignListWindow list(context);
    list.reload();
    QComboBox* groups = list.groupBox();
    QStringList captions;
    for (int i = 0; i < groups->count(); ++i)
        captions << groups->itemText(i);
    // An entry for all signs comes first, then each group once, in the order it first appears in
    // the file; the group shared by hall and stairs is listed once.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("全部"), QStringLiteral("门口"), QStringLiteral("一楼"),
                                     QStringLiteral("全部门店")}));
    EXPECT_EQ(groups->currentIndex(), -1) << "no group chosen until the operator chooses one";

    // Names of the chosen signs, in table order.
    auto names = [&] {
        QStringList n;
        for (const Sign& s : list.chosen())
            n << s.name;
        return n;
    };
    const struct
    {
        const char* group;
        QStringList members;
    } cases[] = {
        {"一楼", {QStringLiteral("hall"), QStringLiteral("stairs")}},
        {"全部门店", {QStringLiteral("hall")}},
        {"全部",
         {QStringLiteral("door"), QStringLiteral("hall"), QStringLiteral("stairs"), QStringLiteral("roof")}},
    };
    // Choosing a group selects exactly its members in file order and the box shows its name; the
    // all-signs entry includes roof, which has no group.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        list.chooseGroup(groups->findText(QString::fromUtf8(c.group)));
        EXPECT_EQ(names(), c.members);
        EXPECT_EQ(groups->currentText(), QString::fromUtf8(c.group));
    }

    // A row chosen by hand: the box no longer names a group.
    list.table()->selectRow(3);
    // A row picked by hand replaces the group's selection, and the box shows no group.
    EXPECT_EQ(names(), QStringList{QStringLiteral("roof")});
    EXPECT_EQ(groups->currentIndex(), -1);

    // The communication test reaches exactly the group's members.
    list.chooseGroup(groups->findText(QStringLiteral("门口")));
    // The only member is door; its result label must not mention hall, so no other sign was
    // tested.
    list.testSigns();
    const QLabel* message = nullptr;
    for (const QLabel* label : list.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("door")))
            message = label;
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->text().contains(QStringLiteral("hall")));
}

TEST_F(FleetWindowsTest, CommandsMenuSendsPowerBrightnessAndTheClockToTheChosenSigns)
{
    writeList("[door]\nlink = " + card.portPath().toUtf8() +
              "\nclass = C\naddress = 2\nbaud = 115200\n\n[built-in]\nlink = 虚拟显示屏\nbaud = 115200\n");
    // Picks the hundredth entry in the brightness dialog and accepts it; every other dialog is
    // rejected.
    struct LevelDialogs : RecordingDialogs
    {
        int exec(QDialog& d) override
        {
            auto* dialog = qobject_cast<FleetBrightnessDialog*>(&d);
            if (!dialog)
                return QDialog::Rejected;
            dialog->levelBox()->setCurrentIndex(99); // level 100
            return QDialog::Accepted;
        }
    } levels;
    DeviceContext context(state, levels, &planes);
    // A fixed clock makes the bytes the clock command sends predictable.
    context.clock = [] { return QDateTime(QDate(2009, 5, 10), QTime(8, 6, 1)); }; // a Sunday
    SignListWindow list(context);
    list.reload();
    list.table()->selectAll();
    // Finds a menu action on the list window by object name and triggers it; a missing action
    // fails the lambda's ASSERT, which only returns from the lambda.
    const auto trigger = [&](const char* name) {
        auto* action = list.findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    // Lines of the result label that starts with door, one for each chosen sign, or an empty list
    // when no such label exists.
    const auto resultLines = [&] {
        for (const QLabel* label : list.findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("door")))
                return label->text().split(QLatin1Char('\n'));
        return QStringList();
    };

    trigger("signPowerOff");
    // Power off reaches both the pseudo-terminal card and the virtual card.
    EXPECT_EQ(card.power(), 0);
    ASSERT_NE(context.virtualCard(), nullptr);
    EXPECT_EQ(context.virtualCard()->power(), 0);
    const QStringList lines = resultLines();
    // One line for each chosen sign, each reporting completion.
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("完成"))) << line.toStdString();

    // The sample switches to night at 19:00 and back to day at 07:00.
    trigger("signBrightness");
    // Both cards must receive the same brightness bytes.
    EXPECT_EQ(card.brightness(), QByteArray::fromHex("07 00 13 00 64 64"));
    EXPECT_EQ(context.virtualCard()->brightness(), QByteArray::fromHex("07 00 13 00 64 64"));

    // The sample's power times are 07:00 and 07:00.
    trigger("signClock");
    // Only the pseudo-terminal card's clock bytes are checked.
    EXPECT_EQ(card.clock(), QByteArray::fromHex("09 05 0A 00 08 06 01 07 00 07 00"));

    trigger("signPowerOn");
    EXPECT_EQ(card.power(), 1);
    // After the last command the single-sign commands are enabled again.
    EXPECT_TRUE(context.commands.isEnabled()) << "the device commands are given back";
    // levels is not the fixture's dialogs, so TearDown cannot see its errors; this check does that
    // job instead.
    EXPECT_TRUE(levels.errors.isEmpty()) << "error boxes: " << levels.errors.join(" | ").toStdString();
}

// "发送到所选" is as careful as "发送": the pre-send check comes first, and
// with an error listed (a data file gone) Enter goes back; a clean project
// still gets the send question, and No sends nothing.
TEST_F(FleetWindowsTest, AGroupSendChecksAndAsksAsTheSingleSendDoes)
{
    writeList("[door]\nlink = " + card.portPath().toUtf8() + "\nclass = C\naddress = 2\nbaud = 115200\n");
    // A binding to a file that does not exist makes the pre-send check list an error.
    state.zone(1, 1).binding.file = QStringLiteral("gone.txt");
    EnterDialogs asked;
    DeviceContext context(state, asked, &planes);
    SignListWindow list(context);
    list.reload();
    list.table()->selectAll();

    list.sendToChosen();
    // Only the findings dialog appeared and Return rejected it, so no send question was asked and
    // no send window opened.
    EXPECT_EQ(asked.shown, QStringList{QStringLiteral("FindingsDialog")});
    EXPECT_EQ(asked.questions, QStringList()) << "Enter went back to the project";
    EXPECT_EQ(list.findChild<FleetSendWindow*>(), nullptr);

    // With the binding cleared the sample checks clean, so the findings dialog is skipped and the
    // send question, answered No, is asked directly.
    state.zone(1, 1).binding = DataBinding{};
    asked.shown.clear();
    asked.answer = false;
    list.sendToChosen();
    EXPECT_EQ(asked.shown, QStringList()) << "the sample checks clean";
    EXPECT_EQ(asked.questions, QStringList{kSendQuestion});
    EXPECT_EQ(list.findChild<FleetSendWindow*>(), nullptr);
    // The refusal sent no programs and left the commands enabled.
    EXPECT_TRUE(card.programs().empty());
    EXPECT_TRUE(context.commands.isEnabled());
}

// The check window's Enter: back to the project while an error is listed,
// on with warnings alone.
TEST(FindingsDialogDefault, EnterIsSafeWhenErrorsAreListed)
{
    // Severity alone decides the default button: any error makes Return reject, warnings alone
    // make it accept.
    const Finding error{1, 1, Severity::Error, QStringLiteral("content-missing"), QStringLiteral("x")};
    const Finding warning{1, 1, Severity::Warning, QStringLiteral("text-empty"), QStringLiteral("y")};
    const struct
    {
        QList<Finding> findings;
        int result;
    } cases[] = {
        {{error}, QDialog::Rejected},
        {{warning, error}, QDialog::Rejected},
        {{warning}, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        FindingsDialog dialog(c.findings);
        dialog.show();
        // Focus goes to the list, so Return reaches the dialog through a focused child as it does
        // for an operator.
        dialog.list()->setFocus();
        dialog.setResult(-1); // neither: Enter must decide
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), c.result) << c.findings.size();
    }
}

// The list shows each sign's latest result: a failure replaces the older
// "通讯正常" of the same sign, a sign not reached keeps its own, and the
// whole text can be selected and copied.
TEST_F(FleetWindowsTest, TheListShowsEachSignsLatestResult)
{
    writeList("[door]\nlink = " + card.portPath().toUtf8() +
              "\nclass = C\naddress = 2\nbaud = 115200\n\n[built-in]\nlink = 虚拟显示屏\nbaud = 115200\n");
    DeviceContext context(state, dialogs, &planes);
    SignListWindow list(context);
    list.reload();
    auto* results = list.findChild<QLabel*>(QStringLiteral("signResults"));
    ASSERT_NE(results, nullptr);
    // Selectable text is what lets the operator copy the results.
    EXPECT_TRUE(results->textInteractionFlags() & Qt::TextSelectableByMouse);

    list.table()->selectAll();
    // Testing both signs gives one line each, door's first and completed.
    list.testSigns();
    QStringList lines = results->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << results->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("door：完成"))) << lines[0].toStdString();

    // The door's line is unplugged (its device is gone); testing the door
    // alone replaces its line only.
    writeList("[door]\nlink = /dev/ttyDotSignGone0\nclass = C\naddress = 2\nbaud = 115200\n\n"
              "[built-in]\nlink = 虚拟显示屏\nbaud = 115200\n");
    // door now points at a device that does not exist; reloading the list keeps the earlier result
    // lines.
    list.reload();
    list.table()->selectRow(0);
    // Testing row 0 alone replaces door's line with a failure, while built-in keeps its earlier
    // completion in second place.
    list.testSigns();
    lines = results->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << results->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("door：失败"))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("完成"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("built-in：完成"))) << lines[1].toStdString();
}

// In English windows the built-in sign reads "Virtual sign" in the list and
// in the form, either name may be typed, and the list stores the one form
// files already hold; the check names programs in English too.
TEST_F(FleetWindowsTest, TheVirtualSignInEnglishWindows)
{
    // Installs English translators on the application; the scope guard removes and deletes every
    // translator on exit, so later tests run in Chinese again.
    ASSERT_TRUE(installUiLanguage(*QCoreApplication::instance(), UiLanguage::English));
    const auto chineseBack = qScopeGuard([] {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    });
    // One entry stores the Chinese link name and the other the English caption; both are shown as
    // the English caption.
    writeList("[window]\nlink = 虚拟显示屏\n\n[old]\nlink = Virtual sign\n");
    DeviceContext context(state, dialogs, &planes);
    SignListWindow list(context);
    list.reload();
    ASSERT_EQ(list.table()->rowCount(), 2);
    EXPECT_EQ(list.table()->item(0, 1)->text(), QStringLiteral("Virtual sign"));
    EXPECT_EQ(list.table()->item(1, 1)->text(), QStringLiteral("Virtual sign"));

    Sign blank;
    blank.link = QStringLiteral("虚拟显示屏");
    // Each spelling, including one with spaces around it, is stored as the Chinese name.
    for (const char* typed : {"Virtual sign", "虚拟显示屏", " Virtual sign "}) {
        SignEditDialog form(blank);
        auto* link = form.findChild<QLineEdit*>(QStringLiteral("signLink"));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), QStringLiteral("Virtual sign")) << "pre-filled in the windows' language";
        form.findChild<QLineEdit*>(QStringLiteral("signName"))->setText(QStringLiteral("door"));
        link->setText(QString::fromUtf8(typed));
        EXPECT_EQ(form.sign().link, QStringLiteral("虚拟显示屏")) << typed;
    }

    // A two-line text yields at least one finding, and each message must name the program and zone
    // in English.
    state.zone(1, 1).zoneText = QStringLiteral("今日特价\r\n鸡蛋");
    const QList<Finding> findings = checkProject(state);
    ASSERT_FALSE(findings.isEmpty());
    for (const Finding& f : findings) {
        EXPECT_TRUE(f.message.contains(QStringLiteral("Program 1 zone 1"))) << f.message.toStdString();
        // 0x3000 to 0x9fff covers CJK punctuation and ideographs, so no message may contain
        // Chinese characters.
        for (const QChar c : f.message)
            EXPECT_FALSE(c.unicode() >= 0x3000 && c.unicode() <= 0x9fff) << f.message.toStdString();
    }
}

// The form refuses a link that is no device and no address, and says why.
TEST(SignForm, RefusesALinkThatIsNoDeviceAndNoAddress)
{
    const struct
    {
        const char* typed;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"ttyS1", "ttyS1"},
        {"COM3", "COM3"},
        {"tcp://192.168.1.20:4001", "tcp://192.168.1.20:4001"},
        {"虚拟显示屏", "虚拟显示屏"},
        {"Virtual sign", "虚拟显示屏"},
        {"hello world", nullptr},
        {"今日特价：鸡蛋5.98元/斤", nullptr},
        {"/dev/../etc/passwd", nullptr},
        {"tcp://host", nullptr},
        {"", nullptr},
    };
    // Free text, a path that climbs out of /dev, a network link without a port and an empty entry
    // are refused; a refused non-empty entry must also give a reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QString reason;
        // The list of ports the computer reports is empty here, so each entry is judged by its
        // form alone.
        const std::optional<QString> link = readTypedLink(QString::fromUtf8(c.typed), {}, &reason);
        EXPECT_EQ(link.has_value(), c.stored != nullptr);
        if (c.stored) {
            EXPECT_EQ(link.value_or(QString()), QString::fromUtf8(c.stored));
        } else if (*c.typed) {
            EXPECT_FALSE(reason.isEmpty());
        }
    }
    // A name that matches no known form is still taken when the computer lists it as a port.
    EXPECT_EQ(readTypedLink(QStringLiteral("myport"), {QStringLiteral("myport")}, nullptr),
              std::optional<QString>(QStringLiteral("myport")))
        << "a port the computer lists is taken as it is";
}
