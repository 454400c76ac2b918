/*
 * Checks what the main window draws in its previews: the per-zone thumbnails of a layout view, the
 * zone preview and its strip form, the zoom actions that scale them, and the label that reports
 * characters outside GBK. Images are judged by their pixels, with black meaning an unlit LED.
 */
#include "app/support_window.h"

#include "app/layoutview.h"
#include "app/pixelimage.h"
#include "app/textpanel.h"
#include "project/zonefiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// True when every pixel's RGB part is zero; the alpha byte is masked off, so only colour counts,
// and an image with no pixels counts as black.
bool allBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return false;
    return true;
}

// Lit means a non-null image with at least one pixel that is not black.
bool anyLit(const QImage& image)
{
    return !image.isNull() && !allBlack(image);
}

} // namespace

TEST(MainWindowPreview, EditingOneZoneBlacksTheOtherThumbnails)
{
    WindowFixture f;
    f.writeProject(128, 32, {2}, [](ProjectState& s) {
        s.program(1).zone(1).zoneText = QStringLiteral("上");
        s.program(1).zone(2).zoneText = QStringLiteral("下");
    });
    MainWindow& w = f.open();
    f.click(QStringLiteral("节目1"));
    PixelImage* top = w.layoutView(2)->zoneImage(1);
    PixelImage* bottom = w.layoutView(2)->zoneImage(2);
    EXPECT_TRUE(anyLit(top->image())); // selecting the program draws every zone
    EXPECT_TRUE(anyLit(bottom->image()));

    f.click(QStringLiteral("分区2*"));
    auto* text = w.findChild<TextPanel*>();
    // Typing one letter into zone 2 stores the text and writes zone 2's bitmap file.
    QTest::keyClicks(text->memo(), QStringLiteral("A"));
    EXPECT_TRUE(f.state.program(1).zone(2).zoneText.contains(QStringLiteral("A")));
    EXPECT_TRUE(QFileInfo::exists(zoneBitmapFilePath(f.state, 1, 2)));
    EXPECT_TRUE(anyLit(bottom->image()));
    EXPECT_FALSE(top->image().isNull());
    // The other thumbnail stays sized to its widget but is filled black rather than left null.
    EXPECT_TRUE(allBlack(top->image()));
    EXPECT_EQ(top->image().size(), top->size());

    // Selecting the program again redraws every zone.
    f.click(QStringLiteral("节目1"));
    EXPECT_TRUE(anyLit(top->image()));
}

TEST(MainWindowPreview, ZoomEnlargesTheStripInStripMode)
{
    WindowFixture f;
    f.writeProject(64, 16, {1}, [](ProjectState& s) {
        ZoneRecord& z = s.program(1).zone(1);
        z.zoneText = QStringLiteral("0123456789");
        z.zonePlainText = 1; // single line, moving left, no pause: strip mode
        z.zoneEffect = 1;
        z.zoneStay = 0;
        z.zoneFontSize = 1; // 16 LEDs
    });
    MainWindow& w = f.open();
    EXPECT_TRUE(w.zonePreviewStrip()->isVisibleTo(&w));
    EXPECT_FALSE(w.zonePreview()->isVisibleTo(&w));
    EXPECT_EQ(w.previewWidth, 128);
    EXPECT_EQ(w.previewHeight, 16);
    EXPECT_EQ(w.zonePreview()->image().size(), QSize(64, 32)); // two pages: the halves of the line
    const QSize image1Before = w.zonePreview()->size();

    w.findChild<QAction*>(QStringLiteral("zoom3"))->trigger(); // "放大3倍"
    // Zoom 3 scales the 128×16 strip to 384×48 and leaves the page preview's size alone.
    EXPECT_EQ(w.zonePreviewStrip()->size(), QSize(384, 48));
    EXPECT_EQ(w.zonePreview()->size(), image1Before);
    // Each LED is a sharp 3 × 3 block.
    const QImage shown = w.zonePreviewStrip()->grab().toImage();
    const QImage strip = w.zonePreviewStrip()->image();
    // Over the first 40 columns, the top-left and bottom-right pixels of each 3×3 block must both
    // equal the source LED, so the scaling does not blend.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 16; ++y) {
            const QRgb led = strip.pixel(x, y);
            ASSERT_EQ(shown.pixel(3 * x, 3 * y), led);
            ASSERT_EQ(shown.pixel(3 * x + 2, 3 * y + 2), led);
        }

    // With a pause the same text pages vertically and the zoom enlarges the zone preview.
    f.click(QStringLiteral("分区1*"));
    auto* stay = w.findChild<QWidget*>(QStringLiteral("pauseField"));
    // A pause of 2 ends strip mode, so the page preview shows again.
    QTest::keyClicks(stay, QStringLiteral("2"));
    EXPECT_TRUE(w.zonePreview()->isVisibleTo(&w));
    w.findChild<QAction*>(QStringLiteral("zoom2"))->trigger();
    // Zoom 2 now doubles the zone preview instead of the strip.
    EXPECT_EQ(w.zonePreview()->size(), QSize(w.previewWidth * 2, w.previewHeight * 2));
}

TEST(MainWindowPreview, CharactersOutsideGbkAreReported)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* text = w.findChild<TextPanel*>();
    // The emoji lies outside GBK, so the label appears and names it; plain ASCII text hides the
    // label again.
    text->memo()->setPlainText(QStringLiteral("A😀"));
    auto* note = w.findChild<QLabel*>(QStringLiteral("unsupportedLabel"));
    EXPECT_TRUE(note->isVisibleTo(&w));
    EXPECT_TRUE(note->text().contains(QStringLiteral("😀")));
    text->memo()->setPlainText(QStringLiteral("A"));
    EXPECT_FALSE(note->isVisibleTo(&w));
}
