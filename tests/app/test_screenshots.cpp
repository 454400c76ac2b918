// Pictures of the main window in its main states. The checks make sure each
// state really shows what its picture is meant to show; with
// DOTSIGN_SCREENSHOT_DIR set the pictures are also saved there.

#include "app/support_window.h"

#include "app/pixelimage.h"
#include "app/templatedialog.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Pictures are written only when DOTSIGN_SCREENSHOT_DIR is set; the checks run either way.
void save(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("DOTSIGN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}

// Any pixel whose red, green or blue value is nonzero counts as lit, because the alpha byte is
// masked off.
bool anyLit(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return true;
    return false;
}

// Program 1 uses template 4 with two text zones and a clock. Program 2 is a single clock zone, and
// program 3 is a single long text zone with stay 0 and effect 6, which the strip check below uses.
void sampleProject(WindowFixture& f)
{
    f.writeProject(128, 32, {4, 1, 1}, [](ProjectState& s) {
        ProgramRecord& p1 = s.program(1);
        p1.zone(1).zoneText = QStringLiteral("欢迎光临");
        p1.zone(1).zoneColour = 1;
        p1.zone(2).zoneText = QStringLiteral("特价");
        p1.zone(2).zoneColour = 2;
        p1.zone(3).zoneType = ZoneClock;
        p1.zone(3).zoneColour = 3;
        p1.zone(3).clockOptions = 8 + 4 + 2;
        p1.zone(3).zoneInfoX = 16;
        ProgramRecord& p2 = s.program(2);
        p2.zone(1).zoneType = ZoneClock;
        p2.zone(1).clockOptions = 128 + 64 + 32 + 8 + 4 + 2;
        p2.zone(1).zoneInfoY = 8;
        ProgramRecord& p3 = s.program(3);
        p3.zone(1).zoneText = QStringLiteral("本店新到一批春季服装，欢迎选购！");
        p3.zone(1).zonePlainText = 1;
        p3.zone(1).zoneStay = 0;
        p3.zone(1).zoneEffect = 6;
    });
}

} // namespace

TEST(Screenshots, MainStatesShowTheirContent)
{
    WindowFixture f;
    sampleProject(f);
    MainWindow& w = f.open();
    w.resize(1100, 760);

    f.click(QStringLiteral("节目1"));
    // Lets pending events run, so the zone images are drawn before they are read.
    QTest::qWait(50);
    // Each of the three zone images of template 4 must show something.
    for (const char* zone : {"layout4Zone1Image", "layout4Zone2Image", "layout4Zone3Image"})
        EXPECT_TRUE(anyLit(w.findChild<PixelImage*>(QLatin1String(zone))->image())) << zone;
    save(w, "template4-program.png");

    f.click(QStringLiteral("分区1*"), QStringLiteral("节目2"));
    QTest::qWait(50);
    EXPECT_TRUE(anyLit(w.zonePreview()->image()));
    save(w, "clock-zone.png");

    f.click(QStringLiteral("分区1*"), QStringLiteral("节目3"));
    // With zoom 3 the preview strip is three times the preview width.
    w.findChild<QAction*>(QStringLiteral("zoom3"))->trigger();
    QTest::qWait(50);
    EXPECT_TRUE(w.zonePreviewStrip()->isVisibleTo(&w));
    EXPECT_EQ(w.zonePreviewStrip()->width(), w.previewWidth * 3);
    save(w, "strip-zoom3.png");
}

TEST(Screenshots, TemplateDialogAndAboutBox)
{
    WindowFixture f;
    MainWindow& w = f.open();
    TemplateDialog* dialog = w.templateDialog();
    dialog->show();
    // Clicking tile 4 marks it in the dialog and also sets the state's current template.
    QTest::mouseClick(dialog->tile(4), Qt::LeftButton);
    EXPECT_EQ(dialog->markedTemplate(), 4);
    EXPECT_EQ(f.state.currentTemplate, 4);
    for (int t = 1; t <= 4; ++t)
        EXPECT_GE(dialog->tile(t)->width(), 71);
    save(*dialog, "template-dialog.png");
    dialog->hide();

    QDialog* about = nullptr;
    // The hook records the dialog, shows it without a modal loop and reports it accepted, so the
    // about box can be grabbed.
    f.dialogs.onExec = [&about](QDialog& d) {
        about = &d;
        d.show();
        return int(QDialog::Accepted);
    };
    w.findChild<QAction*>(QStringLiteral("N_About"))->trigger();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("系统介绍"));
    save(*about, "about.png");
    about->hide();
}
