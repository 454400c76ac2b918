/*
 * Drives the main window through a WindowFixture that writes a project, opens the window and
 * clicks tree nodes by label, then checks the shared ProjectState, the visible pages, the layout
 * views, the actions and the status bar. The tree holds a screen root, one node per program and
 * one per zone. A zone label ends in "*" for a program's last zone and in a space otherwise.
 * Selecting a program makes its last zone current, and selecting a zone makes that zone current
 * and shows its editor. Selecting the root leaves both unchanged.
 */
#include "app/support_window.h"

#include "app/clockpanel.h"
#include "app/layoutview.h"
#include "app/programrules.h"
#include "project/gbk.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

QWidget* visiblePage(MainWindow& w)
{
    // Relies on programPage sitting directly in the stacked widget, so its parent is the stack
    // whose current page is returned.
    auto* pages = w.findChild<QWidget*>(QStringLiteral("programPage"))->parentWidget();
    return static_cast<QStackedWidget*>(pages)->currentWidget();
}

QWidget* visibleEditor(MainWindow& w)
{
    // Same lookup for the zone editors: textEditor's parent is taken as the stack that holds every
    // editor.
    auto* editors = w.findChild<QWidget*>(QStringLiteral("textEditor"))->parentWidget();
    return static_cast<QStackedWidget*>(editors)->currentWidget();
}

} // namespace

TEST(MainWindowStart, EmptyProjectShowsOnlyTheRootAndWritesNothing)
{
    WindowFixture f;
    MainWindow& w = f.open();
    // With no programs the tree holds only the screen root, and no program or zone node exists to
    // select.
    EXPECT_EQ(f.labels(), QStringList{QStringLiteral("显示屏-1")});
    EXPECT_EQ(f.state.screen.programCount, 0);
    EXPECT_TRUE(w.edits().armed());
    EXPECT_FALSE(w.playModeLoading);
    EXPECT_EQ(w.weekdayNames.first(), QStringLiteral("星期日"));
    EXPECT_EQ(w.digitStrings.at(9), QStringLiteral("09"));
    // Nothing was written into program 1's record.
    EXPECT_EQ(f.state.program(1).zone(1).zoneFile, QString());
    EXPECT_FALSE(w.action(QStringLiteral("T_Delete"))->isEnabled());
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("zoneTextEdit"))->isEnabled()); // nothing to edit yet
    EXPECT_FALSE(w.action(QStringLiteral("T_New"))->isVisible());
    EXPECT_TRUE(w.action(QStringLiteral("T_Save"))->isVisible());
    EXPECT_EQ(w.action(QStringLiteral("N_AddProgram"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("LED")));
}

TEST(MainWindowStart, LastProgramIsShownAndItsFirstZoneSelected)
{
    WindowFixture f;
    // Program 1 uses template 1, which has one zone, and program 2 uses template 4, which has
    // three zones, as the labels below show.
    f.writeProject(128, 32, {1, 4});
    MainWindow& w = f.open();
    EXPECT_EQ(f.labels(),
              (QStringList{QStringLiteral("显示屏-1"), QStringLiteral("节目1"), QStringLiteral("分区1*"),
                           QStringLiteral("节目2"), QStringLiteral("分区1 "), QStringLiteral("分区2 "),
                           QStringLiteral("分区3*")}));
    // Opening selects the last program but its first zone, so 分区1 of program 2 is selected rather
    // than its starred zone.
    EXPECT_EQ(f.state.currentProgram, 2);
    EXPECT_EQ(f.state.currentZone, 1);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区1 "));
    EXPECT_TRUE(w.layoutView(4)->isVisible());
    EXPECT_FALSE(w.layoutView(1)->isVisible());
    // Each layout view is 17 pixels wider and taller than the 128x32 screen.
    EXPECT_EQ(w.layoutView(4)->size(), QSize(128 + 17, 32 + 17));
    // The size panel gives height before width: 32*128 for a screen 128 wide and 32 high.
    EXPECT_EQ(w.statusBar()->findChild<QLabel*>(QStringLiteral("statusPanel0"))->text(),
              QStringLiteral("显示屏大小:32*128"));
}

// The "*" marks the zone whose pages set the program's frames; its node
// says so when the mouse rests on it, and only its node.
TEST(MainWindowStart, TheLastZoneExplainsItsMarker)
{
    WindowFixture f;
    f.writeProject(128, 32, {1, 4});
    MainWindow& w = f.open();
    const QString hint = QStringLiteral("“*”表示节目的最后一个分区：节目发送的帧数由它的页数决定。");
    // The second label picks the program, since the same zone label can appear under more than one
    // program.
    EXPECT_EQ(w.nodeToolTip(f.node(QStringLiteral("分区1*"), QStringLiteral("节目1"))), hint);
    EXPECT_EQ(w.nodeToolTip(f.node(QStringLiteral("分区3*"), QStringLiteral("节目2"))), hint);
    for (const QString& other : {QStringLiteral("显示屏-1"), QStringLiteral("节目2"),
                                 QStringLiteral("分区1 "), QStringLiteral("分区2 ")})
        EXPECT_TRUE(w.nodeToolTip(f.node(other)).isEmpty()) << other.toStdString();
    // A null node has no tip.
    EXPECT_TRUE(w.nodeToolTip(nullptr).isEmpty());

    // Resting the mouse on the node shows it.
    QTreeWidgetItem* last = f.node(QStringLiteral("分区3*"));
    // The help event goes to the viewport at the item's centre, as a resting mouse would send it,
    // and QToolTip::text() reports the tip actually shown.
    const QPoint at = w.tree()->visualItemRect(last).center();
    QHelpEvent help(QEvent::ToolTip, at, w.tree()->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(w.tree()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), hint);
}

TEST(MainWindowSelection, ProgramZoneAndRootNodes)
{
    WindowFixture f;
    // Zone 3 of program 2 is made a clock, so the editor stack can be seen switching between text
    // and clock.
    f.writeProject(128, 32, {1, 4}, [](ProjectState& s) { s.program(2).zone(3).zoneType = ZoneClock; });
    MainWindow& w = f.open();

    f.click(QStringLiteral("节目2"));
    EXPECT_EQ(f.state.currentProgram, 2);
    EXPECT_EQ(f.state.currentZone, 3); // the last zone of the program
    EXPECT_EQ(visiblePage(w)->objectName(), QStringLiteral("programPage"));
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("scheduleGroup"))->property("title").toString(),
              QStringLiteral("节目2属性信息"));
    EXPECT_TRUE(w.action(QStringLiteral("T_Delete"))->isEnabled());
    EXPECT_TRUE(w.action(QStringLiteral("N_DeleteProgram"))->isEnabled());
    EXPECT_FALSE(w.findChild<ClockPanel*>()->isLoading());
    EXPECT_TRUE(w.edits().armed());

    f.click(QStringLiteral("分区2 "), QStringLiteral("节目2"));
    EXPECT_EQ(f.state.currentZone, 2);
    EXPECT_EQ(visiblePage(w)->objectName(), QStringLiteral("zonePage"));
    EXPECT_EQ(visibleEditor(w)->objectName(), QStringLiteral("textEditor"));
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("playbackGroup"))->property("title").toString(),
              QStringLiteral("节目2分区2 "));
    EXPECT_FALSE(w.action(QStringLiteral("T_Delete"))->isEnabled());
    // In template 4 every zone stays black even when one is selected; only template 1 colours its
    // selected zone, which is checked at the end.
    for (int zone = 1; zone <= 3; ++zone)
        EXPECT_EQ(w.layoutView(4)->zoneColour(zone), QColor(Qt::black));

    f.click(QStringLiteral("分区3*"), QStringLiteral("节目2"));
    EXPECT_EQ(visibleEditor(w)->objectName(), QStringLiteral("clockEditor"));

    // The root keeps the current program and zone.
    f.click(QStringLiteral("显示屏-1"));
    EXPECT_EQ(f.state.currentProgram, 2);
    EXPECT_EQ(f.state.currentZone, 3);
    EXPECT_FALSE(w.action(QStringLiteral("T_Delete"))->isEnabled());

    // Template 1: the selected zone is drawn on blue.
    f.click(QStringLiteral("分区1*"), QStringLiteral("节目1"));
    EXPECT_EQ(f.state.currentProgram, 1);
    EXPECT_NE(w.layoutView(1)->zoneColour(1), QColor(Qt::black));
    EXPECT_TRUE(w.layoutView(1)->isVisible());
    EXPECT_FALSE(w.layoutView(4)->isVisible());
}

TEST(MainWindowSelection, ArrowKeysSelectAsClicksDo)
{
    WindowFixture f;
    f.writeProject(128, 32, {2, 3});
    MainWindow& w = f.open();
    f.click(QStringLiteral("节目1"));
    QTest::keyClick(w.tree(), Qt::Key_Down);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区1 "));
    EXPECT_EQ(f.state.currentProgram, 1);
    EXPECT_EQ(f.state.currentZone, 1);
    // Program 1 has template 2, so its children are 分区1 and 分区2*; the third Down reaches 节目2, and
    // selecting a program makes its last zone, 2, current.
    QTest::keyClick(w.tree(), Qt::Key_Down);
    QTest::keyClick(w.tree(), Qt::Key_Down);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("节目2"));
    EXPECT_EQ(f.state.currentProgram, 2);
    EXPECT_EQ(f.state.currentZone, 2);
    // Program 2 uses template 3, so layout view 3 is the one shown.
    EXPECT_TRUE(w.layoutView(3)->isVisible());
}

TEST(MainWindowSelection, ZoneImageSelectsItsZone)
{
    WindowFixture f;
    f.writeProject(128, 32, {4});
    MainWindow& w = f.open();
    // A press and a release on the image of zone 3 in layout 4 select that zone's tree node, which
    // is the starred last one.
    QTest::mousePress(w.findChild<QWidget*>(QStringLiteral("layout4Zone3Image")), Qt::LeftButton,
                      Qt::NoModifier, {4, 4});
    QTest::mouseRelease(w.findChild<QWidget*>(QStringLiteral("layout4Zone3Image")), Qt::LeftButton,
                        Qt::NoModifier, {4, 4});
    EXPECT_EQ(f.state.currentZone, 3);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区3*"));
}

TEST(MainWindowSelection, ClockZoneLoadsItsEditorWithoutMarkingModified)
{
    WindowFixture f;
    f.writeProject(128, 32, {1}, [](ProjectState& s) {
        ZoneRecord& z = s.program(1).zone(1);
        z.zoneType = ZoneClock;
        // The clock options are bit flags: with 128 + 8 the year and hour boxes start checked and
        // the month box does not.
        z.clockOptions = 128 + 8;
        z.zoneInfoX = 8;
    });
    MainWindow& w = f.open();
    auto* clock = w.findChild<ClockPanel*>();
    EXPECT_EQ(clock->xField()->value(), 8);
    EXPECT_TRUE(clock->elementBox(0)->isChecked());  // 年
    EXPECT_FALSE(clock->elementBox(1)->isChecked()); // 月
    EXPECT_TRUE(clock->elementBox(4)->isChecked());  // 时
    // Filling the clock panel from the record must not mark the project modified.
    EXPECT_EQ(f.state.modifiedFlag, 0);
    clock->elementBox(1)->click();
    // Clicking the month box adds 64 to the stored options, giving 128 + 64 + 8, and it raises the
    // modified flag.
    EXPECT_EQ(f.state.modifiedFlag, 200);
    EXPECT_EQ(f.state.program(1).zone(1).clockOptions, 128 + 64 + 8);
}

TEST(MainWindowStart, HandEditedProjectWithImpossibleValuesStillWorks)
{
    WindowFixture f;
    // The programs get templates 2, 4 and 1, and then their records are overwritten with values
    // that no editor would produce.
    f.writeProject(128, 32, {2, 4, 1}, [](ProjectState& s) {
        s.program(1).layoutTemplate = 9; // no such template
        s.program(1).zoneCount = 7;
        s.program(2).zone(1).zoneHeight = 200; // taller than the screen
        s.program(2).zone(2).zoneWidth = -40;
        s.program(3).layoutTemplate = 0; // no zones at all
        s.program(3).zone(1).zoneStay = 99999;
    });
    MainWindow& w = f.open();
    // Each label is selected by matching its text; a repeated label such as 分区1* leaves its last
    // match in tree order current before selectTreeNode runs.
    for (const QString& label : f.labels()) {
        for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
            if ((*it)->text(0) == label)
                w.tree()->setCurrentItem(*it);
        w.selectTreeNode(w.tree());
    }
    f.click(QStringLiteral("节目2"));
    // The zones of program 2 tile the screen again, none negative.
    for (int z = 1; z <= 3; ++z) {
        const ZoneRecord& r = f.state.program(2).zone(z);
        EXPECT_GE(r.zoneWidth, 0);
        EXPECT_GE(r.zoneHeight, 0);
        EXPECT_LE(r.zoneX + r.zoneWidth, 128);
        EXPECT_LE(r.zoneY + r.zoneHeight, 32);
    }
}

TEST(MainWindowStart, UnreadableProjectIsReportedAndTheWindowKeepsRunning)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    QFile file(f.state.projectFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = fromGbk(file.readAll());
    file.close();
    // The edit needs the key to be present, so the file is decoded from GBK, changed as text and
    // written back in GBK.
    ASSERT_TRUE(text.contains(QStringLiteral("分区数量=1")));
    text.replace(QStringLiteral("分区数量=1"), QStringLiteral("分区数量=abc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(toGbk(text));
    file.close();
    MainWindow& w = f.open();
    ASSERT_FALSE(f.dialogs.messages.empty());
    EXPECT_TRUE(f.dialogs.messages.front().contains(QStringLiteral("abc")));
    // Exactly one error box is raised, and it is the message that names the bad value.
    EXPECT_EQ(f.dialogs.takeErrors(), std::vector<QString>{f.dialogs.messages.front()});
    EXPECT_TRUE(w.isVisible());
    // After the failed load the window still builds new programs, and the new one gets a starred
    // second zone.
    f.addProgram(2);
    EXPECT_NE(f.node(QStringLiteral("分区2*")), nullptr);
}

// A toolbar button's tip replaces the status bar's panels while the mouse
// rests on it; a refresh of the panels meanwhile must not draw them over the
// tip, and they come back when the tip goes.
TEST(MainWindowStart, PanelsStayUnderAToolbarTipUntilItEnds)
{
    WindowFixture f;
    f.writeProject(128, 32, {1, 4});
    MainWindow& w = f.open();
    auto* size = w.statusBar()->findChild<QLabel*>(QStringLiteral("statusPanel0"));
    ASSERT_TRUE(size->isVisible());
    // A status message hides the size panel in the same way a toolbar tip does.
    w.statusBar()->showMessage(QStringLiteral("通过U盘把数据导入显示屏"));
    ASSERT_FALSE(size->isVisible());
    w.refreshStatusBar();
    EXPECT_FALSE(size->isVisible()) << "drawn over the tip";
    w.statusBar()->clearMessage();
    EXPECT_TRUE(size->isVisible());
    EXPECT_EQ(size->text(), QStringLiteral("显示屏大小:32*128"));
}
