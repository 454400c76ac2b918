/*
 * Checks how the main window turns edits to the zone geometry fields, splitter drags and view
 * drags into stored zone rectangles for layout templates 1 to 4. Each test writes a project, opens
 * the window, acts on a field or widget, and compares rectOf of the stored ZoneRecords with the
 * expected ZoneRects. The expected values show the rules at work: zones of one template share
 * their edges, requested sizes are clamped or rounded, sizes that must span the screen are
 * restored, and the tree selection moves to the program or zone that the action names.
 */
#include "app/support_window.h"

#include "app/layoutrules.h"
#include "app/layoutview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Packs a zone's position and size into a ZoneRect, so a whole rectangle compares in one
// EXPECT_EQ.
ZoneRect rectOf(const ZoneRecord& z)
{
    return {z.zoneX, z.zoneY, z.zoneWidth, z.zoneHeight};
}

// Looks up a geometry spin box by object name; findChild gives null if the window has no child of
// that name.
QSpinBox* field(MainWindow& w, const char* name)
{
    return w.findChild<QSpinBox*>(QLatin1String(name));
}

// A drag with the left button from `from` to `to`, both in the widget's coordinates.
void drag(QWidget* widget, QPoint from, QPoint to)
{
    // Each event carries the local point and its global mapping, with LeftButton as the button
    // that caused it.
    auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    };
    // One press, one move and one release; the move jumps straight to the end point with no steps
    // between.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // The release passes NoButton as the held buttons, because nothing stays pressed after it.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

namespace dotsign {
// A PrintTo in ZoneRect's namespace lets gtest print a failing rectangle as (x, y, width, height)
// instead of raw bytes.
static void PrintTo(const ZoneRect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace dotsign

TEST(MainWindowGeometry, Template2HeightsOn128x32)
{
    WindowFixture f;
    f.writeProject(128, 32, {2});
    MainWindow& w = f.open();
    f.click(QStringLiteral("分区1 "));
    // Asking for 20 rows on template 2 stores 16 for zone 1, zone 2 keeps the other 16 rows, and
    // the field is rewritten to 16.
    field(w, "zoneHeightField")->setValue(20);
    EXPECT_EQ(rectOf(f.state.program(1).zone(1)), ZoneRect({0, 0, 128, 16}));
    EXPECT_EQ(rectOf(f.state.program(1).zone(2)), ZoneRect({0, 16, 128, 16}));
    EXPECT_EQ(field(w, "zoneHeightField")->value(), 16); // the field shows what was stored
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区1 "));

    f.click(QStringLiteral("分区2*"));
    field(w, "zoneHeightField")->setValue(8); // top = 32 - 8 = 24
    // Zone 1 grows to fill the 24 rows above zone 2.
    EXPECT_EQ(rectOf(f.state.program(1).zone(1)), ZoneRect({0, 0, 128, 24}));
    EXPECT_EQ(rectOf(f.state.program(1).zone(2)), ZoneRect({0, 24, 128, 8}));
    field(w, "zoneHeightField")->setValue(24); // top = 8, raised to 16
    EXPECT_EQ(rectOf(f.state.program(1).zone(1)), ZoneRect({0, 0, 128, 16}));
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区2*"));

    // The width of a full-width zone is restored and nothing is stored.
    field(w, "zoneWidthField")->setValue(64);
    EXPECT_EQ(field(w, "zoneWidthField")->value(), 128);
    EXPECT_EQ(f.state.program(1).zone(2).zoneWidth, 128);

    // Zone 2's y moves the splitter and selects the program.
    field(w, "zoneYField")->setValue(24);
    EXPECT_EQ(f.state.program(1).zone(1).zoneHeight, 24);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("节目1"));
}

TEST(MainWindowGeometry, Template2SplitterDragIsClampedAndSelectsTheProgram)
{
    WindowFixture f;
    f.writeProject(128, 32, {2});
    MainWindow& w = f.open();
    SplitterBar* bar = w.layoutView(2)->splitter(0);
    ASSERT_NE(bar, nullptr);
    drag(bar, {10, 2}, {10, 2 + 14}); // the top zone would be 30 high
    // The drag is held at 24 rows, which leaves zone 2 its 8 rows at y 24, and the zone widget is
    // resized to match.
    EXPECT_EQ(f.state.program(1).zone(1).zoneHeight, 24);
    EXPECT_EQ(rectOf(f.state.program(1).zone(2)), ZoneRect({0, 24, 128, 8}));
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("节目1"));
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("layout2Zone1"))->height(), 24);
}

TEST(MainWindowGeometry, Template3Widths)
{
    WindowFixture f;
    f.writeProject(128, 32, {3});
    MainWindow& w = f.open();
    f.click(QStringLiteral("分区2*"));
    field(w, "zoneWidthField")->setValue(100); // left = 28, rounded down to 24
    // Zone 1 takes the rounded 24 columns and zone 2 the remaining 104.
    EXPECT_EQ(rectOf(f.state.program(1).zone(1)), ZoneRect({0, 0, 24, 32}));
    EXPECT_EQ(rectOf(f.state.program(1).zone(2)), ZoneRect({24, 0, 104, 32}));

    f.click(QStringLiteral("分区1 "));
    // Widening zone 1 to 40 moves zone 2's left edge to 40 and shrinks it to 88; the x field shows
    // 40 once zone 2 is selected again.
    field(w, "zoneWidthField")->setValue(40);
    f.click(QStringLiteral("分区2*"));
    EXPECT_EQ(rectOf(f.state.program(1).zone(2)), ZoneRect({40, 0, 88, 32}));
    EXPECT_EQ(rectOf(f.state.program(1).zone(1)), ZoneRect({0, 0, 40, 32}));
    EXPECT_EQ(field(w, "zoneXField")->value(), 40);
    // Template 3 zones span all 32 rows, so a height of 16 is refused and the field shows 32
    // again.
    field(w, "zoneHeightField")->setValue(16);
    EXPECT_EQ(field(w, "zoneHeightField")->value(), 32);
}

TEST(MainWindowGeometry, Template4Zone3Widths)
{
    WindowFixture f;
    f.writeProject(128, 32, {4});
    MainWindow& w = f.open();
    f.click(QStringLiteral("分区3*"));
    // Zone 3 shares the lower row with zone 2: a width of 120 for zone 3 leaves zone 2 with 128 -
    // 120 = 8.
    field(w, "zoneWidthField")->setValue(120);
    EXPECT_EQ(f.state.program(1).zone(2).zoneWidth, 8);
    EXPECT_EQ(rectOf(f.state.program(1).zone(3)), ZoneRect({8, 16, 120, 16}));
    // Asking for 10 stores 16 for zone 3, and zone 2 takes the other 112.
    field(w, "zoneWidthField")->setValue(10);
    EXPECT_EQ(f.state.program(1).zone(2).zoneWidth, 112);
    EXPECT_EQ(rectOf(f.state.program(1).zone(3)), ZoneRect({112, 16, 16, 16}));
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区3*"));
}

TEST(MainWindowGeometry, Template1RestoresTypedWidthAndKeepsTheRecord)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    QSpinBox* width = field(w, "zoneWidthField");
    // Typing and Return drive the field as an operator would, instead of calling setValue.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("64"));
    QTest::keyClick(width, Qt::Key_Return);
    // The single template 1 zone must cover 128×32, so the typed 64 is undone in both the field
    // and the record.
    EXPECT_EQ(width->value(), 128);
    EXPECT_EQ(rectOf(f.state.program(1).zone(1)), ZoneRect({0, 0, 128, 32}));
    EXPECT_EQ(f.state.modifiedFlag, 0); // geometry never marks the project modified
}

TEST(MainWindowGeometry, PressOnTheTemplate1ImageGivesZone1TheWholeScreen)
{
    WindowFixture f;
    // Zone 1 starts at half width so that the press has something to restore.
    f.writeProject(128, 32, {1}, [](ProjectState& s) { s.program(1).zone(1).zoneWidth = 64; });
    MainWindow& w = f.open();
    QWidget* image = w.findChild<QWidget*>(QStringLiteral("layout1Zone1Image"));
    // A press and release at one point, with no move between them, counts as a click on the zone
    // image.
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, {3, 3});
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, {3, 3});
    EXPECT_EQ(rectOf(f.state.program(1).zone(1)), ZoneRect({0, 0, 128, 32}));
    EXPECT_EQ(field(w, "zoneWidthField")->value(), 128);
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区1*"));
}

TEST(MainWindowGeometry, DraggingTheViewOffTheEdgeSnapsBackToZero)
{
    WindowFixture f;
    f.writeProject(128, 32, {2});
    MainWindow& w = f.open();
    LayoutView* view = w.layoutView(2);
    EXPECT_EQ(view->pos(), QPoint(30, 30));
    drag(view, {2, 2}, {2 - 50, 2 + 20}); // 50 left, 20 down
    // x would be 30 - 50 = -20 and snaps to 0, while y at 30 + 20 = 50 is kept; the window records
    // the same point as layoutOrigin.
    EXPECT_EQ(view->pos(), QPoint(0, 50));
    EXPECT_EQ(w.layoutOrigin, QPoint(0, 50));
    // Every selection puts the views at the new origin.
    f.click(QStringLiteral("节目1"));
    EXPECT_EQ(w.layoutView(2)->pos(), QPoint(0, 50));
}
