// "发送" from the main window: checks, pre-flight findings, confirmation, the
// progress window and the download to the virtual card on a pseudo-terminal.

#include "app/downloaddialog.h"
#include "app/findingsdialog.h"
#include "app/fleetwindows.h"
#include "app/mainwindow.h"
#include "fleet/fleetsend.h"
#include "fleet/signlist.h"
#include "link/signconnection.h"
#include "support_devices.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

const QString kConfirm = QStringLiteral("请确定是否发送当前这些节目到显示屏内?\r\n发送按'Yes',不发送按'NO'.");

// Programs of one text zone each, with text, on a 64 × 16 screen.
ScreenSetup textPrograms(int count, const QString& model = QStringLiteral("B类卡"))
{
    ScreenSetup setup;
    setup.cardModel = model;
    setup.templates = std::vector<int>(static_cast<size_t>(count), 1);
    setup.edit = [count](ProjectState& s) {
        for (int n = 1; n <= count; ++n)
            s.zone(n, 1).zoneText = QStringLiteral("节目%1").arg(n);
    };
    return setup;
}

DownloadProgress* progressWindow(const DeviceRig& rig)
{
    return rig.fx.window->findChild<DownloadProgress*>();
}

} // namespace

TEST(DownloadCommand, SendsEveryProgramWithProgressAndCommandsDisabled)
{
    DeviceRig rig;
    rig.open(textPrograms(2));
    rig.fx.click(QStringLiteral("节目2"));
    bool enabledDuring = true;
    bool progressShown = false;
    // One bar for the whole send, never going back, with the count beside it.
    std::vector<int> barValues;
    QStringList counts;
    QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card, [&] {
        enabledDuring = enabledDuring && rig.fx.window->action(QStringLiteral("N_Send"))->isEnabled();
        progressShown = progressWindow(rig)->isVisible();
        barValues.push_back(progressWindow(rig)->bar()->value());
        if (counts.isEmpty() || counts.back() != progressWindow(rig)->countLabel()->text())
            counts << progressWindow(rig)->countLabel()->text();
    });
    bool findingsShown = false;
    rig.onDialog<FindingsDialog>([&](FindingsDialog&) {
        findingsShown = true;
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Send");

    EXPECT_FALSE(findingsShown) << "a clean project goes straight to the confirmation";
    EXPECT_EQ(rig.fx.dialogs.questions, std::vector<QString>{kConfirm});
    EXPECT_TRUE(rig.fx.dialogs.messages.empty());
    EXPECT_EQ(rig.fx.selectedLabel(), QStringLiteral("节目1")) << "program 1 is shown before sending";
    ASSERT_EQ(rig.card.programs().size(), 2u);
    for (const auto& [n, upload] : rig.card.programs()) {
        EXPECT_EQ(upload.blockOrder, std::vector<int>{2}) << n; // 16 rows × 8 bytes: one block
        EXPECT_EQ(upload.endCount, 3) << n;
    }
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(progressShown);
    DownloadProgress* down = progressWindow(rig);
    EXPECT_FALSE(down->isVisible());
    EXPECT_EQ(down->windowTitle(), QStringLiteral("节目信息下载进度"));
    EXPECT_EQ(down->programPanel()->text(), QStringLiteral("正在下载节目2"));
    EXPECT_EQ(down->percentPanel()->text(), QStringLiteral("100%"));
    EXPECT_FALSE(down->estimateLabel()->text().isEmpty());
    EXPECT_TRUE(rig.fx.window->action(QStringLiteral("T_Send"))->isEnabled());
    EXPECT_EQ(counts, (QStringList{QStringLiteral("节目 1/2"), QStringLiteral("节目 2/2")}));
    EXPECT_TRUE(std::is_sorted(barValues.begin(), barValues.end()));
    ASSERT_FALSE(barValues.empty());
    EXPECT_LT(barValues.front(), down->bar()->maximum() / 2) << "the first program is half the send";
    EXPECT_EQ(down->bar()->value(), down->bar()->maximum());
    EXPECT_TRUE(down->estimateLabel()->text().endsWith(QStringLiteral("剩余时间：0秒")))
        << down->estimateLabel()->text().toStdString();
    // The status bar says what happened; no box does.
    EXPECT_TRUE(rig.fx.window->outcomeText().startsWith(QStringLiteral("已发送2个节目到显示屏，用时")))
        << rig.fx.window->outcomeText().toStdString();
}

TEST(DownloadCommand, StopsBeforeSendingWithoutPortsOrConsent)
{
    DeviceRig rig;
    rig.open(textPrograms(1));
    rig.context->portNames = [] { return QStringList(); };
    rig.trigger("N_Send");
    EXPECT_EQ(rig.fx.dialogs.messages,
              std::vector<QString>{QStringLiteral("电脑可能没有串口请检查后再操作。")});
    EXPECT_TRUE(rig.fx.dialogs.questions.empty());

    rig.context->portNames = [&rig] { return QStringList{rig.portPath()}; };
    rig.fx.dialogs.messages.clear();
    rig.fx.dialogs.answers = {false};
    rig.trigger("T_Send");
    EXPECT_EQ(rig.fx.dialogs.questions.size(), 1u);
    EXPECT_TRUE(rig.card.log().empty());
    EXPECT_FALSE(progressWindow(rig)->isVisible());
    EXPECT_TRUE(rig.context->commands.isEnabled());

    // The positive control: with consent the same command reaches the card.
    rig.fx.dialogs.answers = {true};
    rig.trigger("T_Send");
    EXPECT_EQ(rig.card.programs().size(), 1u);
}

TEST(DownloadCommand, LostPortStopsWithTheFailureMessageAndEnablesCommands)
{
    DeviceRig rig;
    rig.open(textPrograms(2));
    rig.unplug();
    rig.trigger("T_Send");
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{QString::fromUtf8(kSendFailedMessage)});
    EXPECT_EQ(rig.fx.dialogs.takeErrors(), std::vector<QString>{QString::fromUtf8(kSendFailedMessage)});
    EXPECT_FALSE(progressWindow(rig)->isVisible());
    EXPECT_TRUE(rig.context->commands.isEnabled());
    EXPECT_TRUE(rig.fx.window->outcomeText().startsWith(
        QStringLiteral("节目没有发送完：%1").arg(QString::fromUtf8(kSendFailedMessage))))
        << rig.fx.window->outcomeText().toStdString();
}

TEST(DownloadCommand, FrozenCardIsAFailureThatLeadsTheStatusBar)
{
    DeviceRig rig('A'); // a card that never answers, behind a B-class screen
    rig.open(textPrograms(2));
    rig.trigger("T_Send");
    // Each program's missing end acknowledgement is still its own box.
    const std::vector<QString> boxes(2, QString::fromUtf8(kNoReplyMessage));
    EXPECT_EQ(rig.fx.dialogs.messages, boxes);
    EXPECT_EQ(rig.fx.dialogs.takeErrors(), boxes);
    EXPECT_EQ(rig.card.programs().size(), 2u) << "the silent card still stored them";
    const QString line = rig.fx.window->outcomeText();
    EXPECT_TRUE(line.startsWith(QStringLiteral("控制卡没有应答"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("已发送"))) << line.toStdString();

    // At the window's own size the line is on screen, whole or shortened
    // from its end, so what went wrong shows; its tooltip has it all.
    auto* shown = rig.fx.window->findChild<QLabel*>(QStringLiteral("outcomeLine"));
    ASSERT_NE(shown, nullptr);
    QStatusBar* bar = rig.fx.window->statusBar();
    QCoreApplication::processEvents(); // the status bar lays itself out again
    const QRect inBar(shown->mapTo(bar, QPoint(0, 0)), shown->size());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(bar->rect().contains(inBar)) << inBar.x() << "+" << inBar.width() << " of " << bar->width();
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(QStringLiteral("控制卡没有应答")));
    EXPECT_TRUE(shown->text().startsWith(QStringLiteral("控制卡没有应答"))) << shown->text().toStdString();
    EXPECT_TRUE(shown->toolTip().contains(line)) << shown->toolTip().toStdString();
}

// The same frozen card as one sign of a group send: its row says it failed,
// the summary counts it so, and the main window's status bar, which said
// what the last single command did, now says what the group send did.
TEST(DownloadCommand, GroupSendToAFrozenCardFailsItAndTellsTheStatusBar)
{
    DeviceRig rig('A');
    rig.open(textPrograms(1));
    {
        QFile list(SignList::pathFor(rig.fx.state.projectFilePath));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[门口]\nlink = " + rig.portPath().toUtf8() + "\nclass = B\naddress = 1\nbaud = 115200\n");
    }
    rig.fx.window->showOutcome(QStringLiteral("已保存1个节目到U盘E:，用时1秒"));
    rig.trigger("signListCommand");
    auto* signs = rig.fx.window->findChild<SignListWindow*>();
    ASSERT_NE(signs, nullptr);
    ASSERT_EQ(signs->table()->rowCount(), 1);
    signs->table()->selectAll();
    signs->sendToChosen();
    auto* window = signs->findChild<FleetSendWindow*>();
    ASSERT_NE(window, nullptr);
    QEventLoop loop;
    QObject::connect(window, &FleetSendWindow::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (window->send()->isRunning())
        loop.exec();
    ASSERT_FALSE(window->send()->isRunning());
    EXPECT_EQ(window->send()->outcomes().at(0).state, SignOutcome::Failed);
    const QString row = window->table()->item(0, 5)->text();
    EXPECT_TRUE(row.startsWith(QStringLiteral("失败"))) << row.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("控制卡没有应答"))) << row.toStdString();
    auto* bar = static_cast<QProgressBar*>(window->table()->cellWidget(0, 2));
    EXPECT_LT(bar->value(), bar->maximum()) << "nothing was confirmed";
    EXPECT_TRUE(window->summary().startsWith(QStringLiteral("失败或取消 1 块")))
        << window->summary().toStdString();
    const QString line = rig.fx.window->outcomeText();
    EXPECT_FALSE(line.contains(QStringLiteral("U盘"))) << line.toStdString();
    EXPECT_TRUE(line.contains(window->summary())) << line.toStdString();
    window->close();
    QCoreApplication::processEvents();
}

TEST(DownloadCommand, OutcomeLineSaysWhatWentWrongFirstThenHowManyWentAndHowLong)
{
    const Status ok = Status::success();
    const struct
    {
        Status result;
        FrameCounts frames;
        int programs;
        int unanswered;
        qint64 ms;
        const char* line;
    } cases[] = {
        {ok, {30, 30}, 3, 0, 8000, "已发送3个节目到显示屏，用时8秒"},
        {ok, {900, 900}, 16, 0, 125400, "已发送16个节目到显示屏，用时2分06秒"},
        {ok, {20, 19}, 2, 1, 900, "1个节目控制卡没有应答；已发送2个节目到显示屏，用时1秒"},
        // A data block went unanswered while every program's end was.
        {ok, {20, 18}, 2, 0, 900, "2帧控制卡没有应答；已发送2个节目到显示屏，用时1秒"},
        {ok, {30, 0}, 3, 3, 43000, "控制卡没有应答：3个节目都没有得到确认，用时43秒"},
        {Status::failure(QStringLiteral("串口数据发送失败。")),
         {4, 4},
         3,
         0,
         3000,
         "节目没有发送完：串口数据发送失败。（用时3秒）"},
    };
    for (const auto& c : cases) {
        const SendResult result{c.result, c.frames, {}};
        EXPECT_EQ(downloadOutcome(result, c.programs, c.unanswered, c.ms), QString::fromUtf8(c.line))
            << c.line;
    }
}

TEST(DownloadFindings, ErrorsAreListedAndNeedAConfirmation)
{
    DeviceRig rig;
    rig.open(textPrograms(2));
    rig.fx.state.program(2).startDate = QStringLiteral("2009-13-45"); // cannot be sent

    // Cancelled in the list: nothing asked, nothing sent.
    int rows = 0;
    rig.onDialog<FindingsDialog>([&](FindingsDialog& d) {
        rows = d.list()->topLevelItemCount();
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Send");
    EXPECT_GE(rows, 1);
    EXPECT_TRUE(rig.fx.dialogs.questions.empty());
    EXPECT_TRUE(rig.card.log().empty());

    // Continued: one more question for the errors, then the usual one.
    rig.onDialog<FindingsDialog>([](FindingsDialog&) { return int(QDialog::Accepted); });
    rig.fx.dialogs.answers = {false};
    rig.trigger("T_Send");
    ASSERT_EQ(rig.fx.dialogs.questions.size(), 1u);
    EXPECT_NE(rig.fx.dialogs.questions[0], kConfirm);
    EXPECT_TRUE(rig.card.log().empty());

    rig.fx.dialogs.questions.clear();
    rig.trigger("T_Send");
    EXPECT_EQ(rig.fx.dialogs.questions.size(), 2u);
    EXPECT_EQ(rig.fx.dialogs.questions.back(), kConfirm);
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{QString::fromUtf8(kSendFailedMessage)})
        << "the unreadable date stops the download as before";
    EXPECT_EQ(rig.fx.dialogs.takeErrors(), std::vector<QString>{QString::fromUtf8(kSendFailedMessage)});
}

// Rendering for the card reads the project and leaves the editor alone: after
// the send the editors still write into the zone the tree shows (the render
// used to leave the cursor on the last program sent).
TEST(DownloadCommand, LeavesTheCursorOnTheSelectedProgram)
{
    DeviceRig rig;
    rig.open(textPrograms(3));
    rig.fx.click(QStringLiteral("节目2"));
    rig.trigger("T_Send");
    ASSERT_EQ(rig.card.programs().size(), 3u);
    EXPECT_EQ(rig.fx.selectedLabel(), QStringLiteral("节目1"));
    EXPECT_EQ(rig.fx.state.currentProgram, 1);
    EXPECT_EQ(rig.fx.state.currentZone, 1);
}

TEST(DownloadFindings, DoubleClickGoesToTheZoneInsteadOfSending)
{
    DeviceRig rig;
    rig.open(textPrograms(2));
    rig.fx.state.zone(2, 1).zoneText.clear(); // a warning on program 2, zone 1
    rig.onDialog<FindingsDialog>([](FindingsDialog& d) {
        QTreeWidget* list = d.list();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            if (row->text(1) == QStringLiteral("2") && row->text(2) == QStringLiteral("1"))
                emit list->itemDoubleClicked(row, 0);
        }
        return d.result();
    });
    rig.trigger("T_Send");
    EXPECT_EQ(rig.fx.selectedLabel(), QStringLiteral("分区1*"));
    EXPECT_EQ(rig.fx.state.currentProgram, 2);
    EXPECT_TRUE(rig.fx.dialogs.questions.empty());
    EXPECT_TRUE(rig.card.log().empty());
}
