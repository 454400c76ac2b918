/*
 * Tests adding, refusing and deleting programs, and changing zone types, through the main window's
 * tree, actions and dialogs. Each test either writes a project with writeProject or opens an empty
 * window and adds programs with addProgram, then compares the tree labels and node images with the
 * ProgramRecord and ZoneRecord values in f.state. The fixture's dialog hooks set the answers to
 * template dialogs and yes/no questions, and record the messages shown. Zone labels end in "*" for
 * a program's last zone and in a space otherwise, and the tree must still find its nodes when the
 * labels are translated.
 */
#include "app/support_translator.h"
#include "app/support_window.h"

#include "app/layoutrules.h"
#include "app/layoutview.h"
#include "app/programrules.h"
#include "project/zonefiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Packs a zone's rectangle so it compares in one step.
ZoneRect rectOf(const ZoneRecord& z)
{
    return {z.zoneX, z.zoneY, z.zoneWidth, z.zoneHeight};
}

// Returns the labels of a program node's children in tree order, or an empty list when no node has
// that label.
QStringList childLabels(WindowFixture& f, const QString& program)
{
    QStringList out;
    QTreeWidgetItem* n = f.node(program);
    for (int i = 0; n && i < n->childCount(); ++i)
        out << n->child(i)->text(0);
    return out;
}

// Reads the image kind stored on a node under Qt::UserRole + 1; toInt gives 0 when nothing was set
// there.
int imageOf(QTreeWidgetItem* node)
{
    return node->data(0, Qt::UserRole + 1).toInt();
}

} // namespace

namespace dotsign {
// Lets gtest print a failing ZoneRect as its four numbers.
static void PrintTo(const ZoneRect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace dotsign

TEST(MainWindowPrograms, AddingWithEachTemplateOn128x32)
{
    // Each case gives a template, the zone labels it should produce, and the expected rectangles,
    // zone 1 first.
    struct Case
    {
        int t;
        QStringList labels;
        std::vector<ZoneRect> zones;
    };
    // On 128×32, template 2 splits the rows 16/16, template 3 splits the columns 32/96, and
    // template 4 puts a full-width top over a 32/96 bottom.
    const Case cases[] = {
        {1, {QStringLiteral("分区1*")}, {{0, 0, 128, 32}}},
        {2, {QStringLiteral("分区1 "), QStringLiteral("分区2*")}, {{0, 0, 128, 16}, {0, 16, 128, 16}}},
        {3, {QStringLiteral("分区1 "), QStringLiteral("分区2*")}, {{0, 0, 32, 32}, {32, 0, 96, 32}}},
        {4,
         {QStringLiteral("分区1 "), QStringLiteral("分区2 "), QStringLiteral("分区3*")},
         {{0, 0, 128, 16}, {0, 16, 32, 16}, {32, 16, 96, 16}}},
    };
    // One window gets all four programs in turn, so program n is the one added by the n-th case.
    WindowFixture f;
    MainWindow& w = f.open();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        f.addProgram(c.t);
        ++n;
        // The expected label comes from programLabel rather than from a literal.
        const QString label = programLabel(n);
        ASSERT_NE(f.node(label), nullptr);
        EXPECT_EQ(imageOf(f.node(label)), ImageProgram);
        EXPECT_EQ(childLabels(f, label), c.labels);
        const ProgramRecord& p = f.state.program(n);
        EXPECT_EQ(p.layoutTemplate, c.t);
        EXPECT_EQ(p.programId, n);
        for (size_t z = 0; z < c.zones.size(); ++z) {
            EXPECT_EQ(rectOf(p.zone(static_cast<int>(z) + 1)), c.zones[z]);
            EXPECT_EQ(p.zone(static_cast<int>(z) + 1).zoneType, ZoneText);
            EXPECT_EQ(imageOf(f.node(c.labels.at(static_cast<int>(z)), label)), ImageText);
        }
        // The new program's last zone is selected and its view shown.
        EXPECT_EQ(f.state.currentProgram, n);
        EXPECT_EQ(f.state.currentZone, c.labels.size());
        EXPECT_EQ(f.selectedLabel(), c.labels.last());
        EXPECT_TRUE(w.layoutView(c.t)->isVisible());
        EXPECT_TRUE(w.edits().armed());
    }
    // Both the screen's program count and the project total reach 4.
    EXPECT_EQ(f.state.screen.programCount, 4);
    EXPECT_EQ(f.state.programTotal, 4);
}

TEST(MainWindowPrograms, CancelCreatesNothing)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    // Rejecting the template dialog must leave the count, the tree and the selection as they were.
    f.dialogs.onExec = [](QDialog&) { return int(QDialog::Rejected); };
    w.action(QStringLiteral("N_AddProgram"))->trigger();
    EXPECT_EQ(f.state.screen.programCount, 1);
    EXPECT_EQ(f.node(QStringLiteral("节目2")), nullptr);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区1*"));
}

TEST(MainWindowPrograms, SeventeenthProgramIsRefused)
{
    WindowFixture f;
    // Sixteen one-zone programs fill the limit before the test starts.
    f.writeProject(128, 32, std::vector<int>(16, 1));
    MainWindow& w = f.open();
    f.click(QStringLiteral("节目1"));
    bool asked = false;
    f.dialogs.onExec = [&asked](QDialog&) {
        asked = true;
        return int(QDialog::Accepted);
    };
    // T_Add checks the count before showing any dialog, so the hook never runs and a message is
    // shown instead.
    w.action(QStringLiteral("T_Add"))->trigger();
    EXPECT_FALSE(asked); // the template dialog is not even shown
    ASSERT_FALSE(f.dialogs.messages.empty());
    EXPECT_EQ(f.dialogs.messages.back(), QStringLiteral("对不起显示屏-1最多只能16节目。"));
    EXPECT_EQ(f.state.screen.programCount, 16);
    EXPECT_EQ(f.node(QStringLiteral("节目17")), nullptr);
    // Zone 1 of the program that was current is selected again.
    EXPECT_EQ(f.state.currentProgram, 1);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区1*"));
}

TEST(MainWindowPrograms, DeletingProgram2Of4)
{
    WindowFixture f;
    // playMode 10 * n tags each program so the shift after a deletion can be seen: program 3's 30
    // ends up at place 2.
    f.writeProject(128, 32, {1, 2, 3, 4}, [](ProjectState& s) {
        for (int n = 1; n <= 4; ++n)
            s.program(n).playMode = 10 * n;
    });
    MainWindow& w = f.open();
    f.click(QStringLiteral("节目2"));
    // The first answer is No; the question names the selected program.
    f.dialogs.answers = {false};
    w.action(QStringLiteral("T_Delete"))->trigger();
    EXPECT_EQ(f.state.screen.programCount, 4); // No deletes nothing
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    EXPECT_EQ(f.dialogs.questions.back(),
              QStringLiteral("请确定是否删除节目2?\r\n删除则按'Yes',不则按'NO'."));

    f.dialogs.answers = {true};
    // N_DeleteProgram is a second way to delete, and this time the answer is Yes.
    w.action(QStringLiteral("N_DeleteProgram"))->trigger();
    EXPECT_EQ(f.state.screen.programCount, 3);
    EXPECT_EQ(f.state.programTotal, 3);
    EXPECT_EQ(f.state.currentProgram, 3);
    QStringList programs;
    // Walks the whole tree and keeps only the program labels, to check that renumbering leaves no
    // gap.
    for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
        if ((*it)->text(0).startsWith(QStringLiteral("节目")))
            programs << (*it)->text(0);
    EXPECT_EQ(programs,
              (QStringList{QStringLiteral("节目1"), QStringLiteral("节目2"), QStringLiteral("节目3")}));
    // Place 2 now holds what was program 3, under its own number and name.
    EXPECT_EQ(f.state.program(2).layoutTemplate, 3);
    EXPECT_EQ(f.state.program(2).playMode, 30);
    EXPECT_EQ(f.state.program(2).programId, 2);
    EXPECT_EQ(f.state.program(2).programName, QStringLiteral("节目2"));
    EXPECT_EQ(f.state.program(3).layoutTemplate, 4);
    EXPECT_EQ(childLabels(f, QStringLiteral("节目2")),
              (QStringList{QStringLiteral("分区1 "), QStringLiteral("分区2*")}));
    // The last program is selected and the panels show it.
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("节目3"));
    EXPECT_TRUE(w.layoutView(4)->isVisible());
}

TEST(MainWindowPrograms, DeletingTheOnlyProgramLeavesTheRoot)
{
    WindowFixture f;
    f.writeProject(128, 32, {2});
    MainWindow& w = f.open();
    f.click(QStringLiteral("节目1"));
    // No answers are queued here, yet the delete still goes through.
    w.action(QStringLiteral("T_Delete"))->trigger();
    EXPECT_EQ(f.state.screen.programCount, 0);
    // Only the screen's root node remains.
    EXPECT_EQ(f.labels(), QStringList{QStringLiteral("显示屏-1")});
    // Adding works again afterwards.
    f.addProgram(1);
    EXPECT_EQ(f.labels(),
              (QStringList{QStringLiteral("显示屏-1"), QStringLiteral("节目1"), QStringLiteral("分区1*")}));
}

// The tree finds its programs and zones whatever language the labels are shown in,
// while the stored program names stay as they are.
TEST(MainWindowPrograms, TreeWorksWithTranslatedLabels)
{
    // english supplies English forms of the three ProgramRules label patterns.
    const test::RuleTranslator english(
        "ProgramRules", {{"节目%1", "Program %1"}, {"分区%1", "Zone %1"}, {"显示屏-%1", "Sign-%1"}});
    WindowFixture f;
    // Templates 1, 2 and 4 give programs of 1, 2 and 3 zones.
    f.writeProject(128, 32, {1, 2, 4});
    MainWindow& w = f.open();
    EXPECT_EQ(f.labels().value(0), QStringLiteral("Sign-1"));

    // The nodes are found by their translated labels, and the selection still maps to program 3,
    // zone 1.
    f.click(QStringLiteral("Zone 1 "), QStringLiteral("Program 3"));
    EXPECT_EQ(f.state.currentProgram, 3);
    EXPECT_EQ(f.state.currentZone, 1);
    f.click(QStringLiteral("Zone 2*"), QStringLiteral("Program 2"));
    EXPECT_EQ(f.state.currentProgram, 2);
    EXPECT_EQ(f.state.currentZone, 2);

    // "时钟" in the radio group changes the selected zone and its node.
    w.findChild<QWidget*>(QStringLiteral("zoneTypeGroup"))->findChildren<QAbstractButton*>().at(1)->click();
    EXPECT_EQ(f.state.program(2).zone(2).zoneType, ZoneClock);
    EXPECT_EQ(imageOf(f.node(QStringLiteral("Zone 2*"), QStringLiteral("Program 2"))), ImageClock);
    EXPECT_EQ(f.state.currentProgram, 2);
    EXPECT_EQ(f.state.currentZone, 2);

    f.click(QStringLiteral("Program 2"));
    EXPECT_EQ(f.state.currentProgram, 2);
    // Deleting program 2 moves the old program 3 up, with its three zones.
    w.action(QStringLiteral("T_Delete"))->trigger();
    ASSERT_EQ(f.state.screen.programCount, 2);
    EXPECT_EQ(f.labels(),
              (QStringList{QStringLiteral("Sign-1"), QStringLiteral("Program 1"), QStringLiteral("Zone 1*"),
                           QStringLiteral("Program 2"), QStringLiteral("Zone 1 "), QStringLiteral("Zone 2 "),
                           QStringLiteral("Zone 3*")}));
    // The stored name stays untranslated, though the tree shows English.
    EXPECT_EQ(f.state.program(2).programName, QStringLiteral("节目2"));
    f.click(QStringLiteral("Zone 3*"), QStringLiteral("Program 2"));
    EXPECT_EQ(f.state.currentProgram, 2);
    EXPECT_EQ(f.state.currentZone, 3);
    EXPECT_EQ(f.state.program(2).layoutTemplate, 4);
}

TEST(MainWindowPrograms, ZoneTypeFromPopupMenuAndRadioGroup)
{
    WindowFixture f;
    f.writeProject(128, 32, {2});
    MainWindow& w = f.open();
    f.click(QStringLiteral("分区2*"));
    // P_ZoneType1 from the popup menu sets the clock type; the zone's file is then either empty or
    // a .bmp.
    w.findChild<QAction*>(QStringLiteral("P_ZoneType1"))->trigger();
    EXPECT_EQ(f.state.program(1).zone(2).zoneType, ZoneClock);
    EXPECT_TRUE(f.state.program(1).zone(2).zoneFile.isEmpty() ||
                f.state.program(1).zone(2).zoneFile.endsWith(QStringLiteral(".bmp")));
    EXPECT_EQ(imageOf(f.node(QStringLiteral("分区2*"))), ImageClock);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区2*"));

    // "文本" in the radio group gives the default text file and the memo's text.
    auto* text =
        w.findChild<QWidget*>(QStringLiteral("zoneTypeGroup"))->findChildren<QAbstractButton*>().at(0);
    text->click();
    const ZoneRecord& z = f.state.program(1).zone(2);
    EXPECT_EQ(z.zoneType, ZoneText);
    // Switching back to text points the zone at the default text file that zoneTextFilePath gives.
    EXPECT_EQ(z.zoneFile, zoneTextFilePath(f.state, 1, 2));
    EXPECT_EQ(imageOf(f.node(QStringLiteral("分区2*"))), ImageText);

    // "设置文本分区" leaves the file name empty.
    w.findChild<QAction*>(QStringLiteral("P_ZoneType0"))->trigger();
    EXPECT_EQ(f.state.program(1).zone(2).zoneType, ZoneText);
}
