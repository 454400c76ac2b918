/*
 * Drives the main window's editor panels through WindowFixture. Each test writes a small project
 * with writeProject, opens the window, acts on the clock panel, text panel or document editor, and
 * then reads the stored ZoneRecord back through f.state. The checks cover five areas: clock
 * alignment, the single-line switch that moves the preview to its strip, opening UTF-8 and GBK
 * text files, the document editor that opens for a zone lacking its file, and the one insert-table
 * dialog that all editors share.
 */
#include "app/support_window.h"

#include "app/clockpanel.h"
#include "app/pixelimage.h"
#include "app/textpanel.h"
#include "editor/documenteditor.h"
#include "editor/tablesizedialog.h"
#include "project/gbk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(MainWindowEditors, ClockAlignmentButtons)
{
    WindowFixture f;
    f.writeProject(64, 16, {1}, [](ProjectState& s) {
        ZoneRecord& z = s.program(1).zone(1);
        z.zoneType = ZoneClock;
        z.clockOptions = 8 + 4 + 2;
        z.zoneFontSize = 1;
        z.zoneInfoX = 5;
    });
    MainWindow& w = f.open();
    auto* clock = w.findChild<ClockPanel*>();
    // z is a reference into the fixture's state taken after open, so each check below reads what
    // the last click stored.
    const ZoneRecord& z = f.state.program(1).zone(1);
    clock->alignButton(QStringLiteral("alignRight"))->click(); // right
    // The text is expected to fill the whole 64-column zone here, so right alignment leaves no
    // room and x ends at 0.
    EXPECT_EQ(clock->textWidth, 64);
    EXPECT_EQ(z.zoneInfoX, 0);
    clock->alignButton(QStringLiteral("alignTop"))->click(); // top
    EXPECT_EQ(z.zoneInfoY, 0);
    clock->elementBox(5)->click();                              // "分" off: "08:01" is 5 bytes = 40 LEDs
    clock->alignButton(QStringLiteral("alignCentre"))->click(); // centre
    // With 40 lit columns centred in 64, x = (64 - 40) / 2 = 12.
    EXPECT_EQ(z.zoneInfoX, (64 - 40) / 2);
    // Switching to "多行" centres again.
    clock->xField()->setValue(0);
    clock->multiLineButton()->click();
    EXPECT_EQ(z.clockMultiLine, 1);
    EXPECT_EQ(z.zoneInfoX, (64 - clock->textWidth) / 2);
    // Clock edits, unlike loading, change modifiedFlag; this sequence is expected to leave it at
    // 200 and the zone's file pointing at its 0-0-1.bmp bitmap.
    EXPECT_EQ(f.state.modifiedFlag, 200);
    EXPECT_TRUE(z.zoneFile.endsWith(QStringLiteral("0-0-1.bmp")));
}

TEST(MainWindowEditors, SingleLineBoxSwitchesToStripMode)
{
    WindowFixture f;
    f.writeProject(64, 16, {1}, [](ProjectState& s) {
        ZoneRecord& z = s.program(1).zone(1);
        z.zoneText = QStringLiteral("ABCDEFGHIJ");
        z.zoneStay = 0;
    });
    MainWindow& w = f.open();
    auto* text = w.findChild<TextPanel*>();
    // Before the switch, the multi-line text zone shows the page preview.
    EXPECT_TRUE(w.zonePreview()->isVisibleTo(&w));
    // Ticking the single-line box stores zonePlainText 1, and with zoneStay 0 the preview moves to
    // the strip.
    text->singleLineBox()->click();
    EXPECT_EQ(f.state.program(1).zone(1).zonePlainText, 1);
    EXPECT_TRUE(w.zonePreviewStrip()->isVisibleTo(&w));
    // The colour buttons act as one exclusive group: choosing 3 stores it and unchecks button 1.
    text->colourButton(3)->click();
    EXPECT_EQ(f.state.program(1).zone(1).zoneColour, 3);
    EXPECT_TRUE(text->colourButton(3)->isChecked());
    EXPECT_FALSE(text->colourButton(1)->isChecked());
}

TEST(MainWindowEditors, OpenReadsUtf8AndGbkTextFiles)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* text = w.findChild<TextPanel*>();
    // Each case pairs a file's raw bytes with the text the zone should hold after opening it.
    struct Case
    {
        QByteArray bytes;
        QString expect;
    };
    // The UTF-8 case's bare LF comes back as CRLF, while the bytes from toGbk decode to the same
    // four characters.
    const Case cases[] = {{QStringLiteral("欢迎\n光临").toUtf8(), QStringLiteral("欢迎\r\n光临")},
                          {toGbk(QStringLiteral("欢迎光临")), QStringLiteral("欢迎光临")}};
    for (const Case& c : cases) {
        // The same path is rewritten with Truncate for each case, so the second file keeps no
        // bytes from the first.
        const QString path = f.dir.filePath(QStringLiteral("in.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        // The fixture's dialogs answer the open-file request with this path.
        f.dialogs.fileToOpen = path;
        QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("openTextFileButton")), Qt::LeftButton);
        // Both the stored zoneText and the memo on screen must match the expected text.
        EXPECT_EQ(f.state.program(1).zone(1).zoneText, c.expect);
        EXPECT_EQ(text->memoText(), c.expect);
    }
}

TEST(MainWindowEditors, GraphicTextZoneWithoutItsDocumentOpensTheEditor)
{
    WindowFixture f;
    // Two programs with one zone each; only program 1's zone is a document, and its 0-0-1.rtf does
    // not exist.
    f.writeProject(64, 16, {1, 1}, [](ProjectState& s) {
        s.program(1).zone(1).zoneType = ZoneDocument;
        s.program(1).zone(1).zoneFile = QStringLiteral("0-0-1.rtf");
    });
    f.open();
    EXPECT_TRUE(QApplication::topLevelWidgets().size() > 0);
    // Collects only visible DocumentEditor windows, because a closed editor can still be listed
    // among the top-level widgets.
    auto editors = [] {
        QList<DocumentEditor*> out;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<DocumentEditor*>(t); e && e->isVisible())
                out << e;
        return out;
    };
    EXPECT_TRUE(editors().isEmpty()); // the start selects the last program, a text zone
    // Selecting the document zone finds no file and opens exactly one editor, which reports the
    // 64×16 zone size.
    f.click(QStringLiteral("分区1*"), QStringLiteral("节目1"));
    ASSERT_EQ(editors().size(), 1);
    EXPECT_EQ(editors().first()->statusText(EditorPanelZoneSize), QStringLiteral("分区大小:64*16"));
    // The editor is closed and its events run before the fixture goes away.
    editors().first()->close();
    QApplication::processEvents();
}

// Filling the clock editor from a zone also puts the zone's font and size
// positions into the text editor's boxes, without storing anything.
TEST(MainWindowEditors, ClockZoneSetsTheTextEditorsFontAndSizeBoxes)
{
    WindowFixture f;
    f.writeProject(128, 32, {1, 1}, [](ProjectState& s) {
        ZoneRecord& clock = s.program(2).zone(1);
        clock.zoneType = ZoneClock;
        clock.zoneFont = 1;
        clock.zoneFontSize = 2;
    });
    MainWindow& w = f.open();
    auto* text = w.findChild<TextPanel*>();
    f.click(QStringLiteral("分区1*"), QStringLiteral("节目1"));
    // Program 1's text zone is shown first, so the boxes start at that zone's own font and size.
    ASSERT_EQ(text->fontBox()->currentIndex(), f.state.program(1).zone(1).zoneFont);
    ASSERT_EQ(text->sizeBox()->currentIndex(), 1);
    // Selecting program 2's clock zone copies its font 1 and size 2 into the text panel's boxes.
    f.click(QStringLiteral("分区1*"), QStringLiteral("节目2"));
    EXPECT_EQ(text->fontBox()->currentIndex(), 1);
    EXPECT_EQ(text->sizeBox()->currentIndex(), 2);
    // Showing is not storing: the text zone keeps size 1, and modifiedFlag stays 0.
    EXPECT_EQ(f.state.program(1).zone(1).zoneFontSize, 1) << "the text zone keeps its own";
    EXPECT_EQ(f.state.modifiedFlag, 0);
}

// The insert-table dialog is made once for the run and every document editor
// uses it, so its boxes keep what the operator typed from one editor to the next.
TEST(MainWindowEditors, OneInsertTableDialogForTheWholeRun)
{
    WindowFixture f;
    f.writeProject(64, 16, {1, 1}, [](ProjectState& s) {
        s.program(1).zone(1).zoneType = ZoneDocument;
        s.program(1).zone(1).zoneFile = QStringLiteral("0-0-1.rtf");
    });
    MainWindow& w = f.open();
    // Only direct children are searched, so the dialog found must belong to the main window and
    // not to an editor.
    const auto shared = w.findChildren<TableSizeDialog*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(shared.size(), 1);
    // Setting 5 rows before any editor opens gives a value that the later checks expect to
    // survive.
    shared.first()->rowsBox()->setValue(5);
    auto* enter = w.findChild<QPushButton*>(QStringLiteral("editDocumentButton"));
    ASSERT_NE(enter, nullptr);
    // Closes the visible editors, then flushes posted events and deferred deletes so that the next
    // search sees only the editor opened after this.
    auto closeEditors = [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<DocumentEditor*>(t); e && e->isVisible())
                e->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    f.click(QStringLiteral("分区1*"), QStringLiteral("节目1"));
    closeEditors(); // the zone had no document yet, so selecting it opened one
    // Opening twice shows that reopening neither builds a new dialog nor resets the shared one.
    for (int opening = 0; opening < 2; ++opening) {
        enter->click();
        DocumentEditor* editor = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<DocumentEditor*>(t); e && e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->findChildren<TableSizeDialog*>().isEmpty()) << "no dialog of its own";
        closeEditors();
    }
    // The lists compare pointer for pointer, so the very same dialog object outlived both editors.
    EXPECT_EQ(w.findChildren<TableSizeDialog*>(QString(), Qt::FindDirectChildrenOnly), shared);
    EXPECT_EQ(shared.first()->rowsBox()->value(), 5);
}
