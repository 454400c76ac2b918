// The document editor's own work: loading the zone's document, the preview
// in pages, saving into the project folder, the save question and the zone
// bitmap.

#include "editor/openeditor.h"
#include "editor/previewpicture.h"
#include "editor/support_editor.h"
#include "project/zonefiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>

namespace dotsign::test {
namespace {

void typeText(DocumentEditor* window, const QString& text)
{
    // Moving to End appends after any existing text. Setting the cursor back on the widget makes
    // the edit go through the editor as typing would, which the tests then expect to show as
    // modified.
    QTextCursor cursor = window->textEdit()->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    window->textEdit()->setTextCursor(cursor);
}

QString plainTextOf(const QString& path)
{
    // A fresh RichDocument reads the file apart from the editor, so the check sees what reached
    // disk rather than the editor's memory. A failed load is reported, but the function still
    // returns the document's text.
    RichDocument doc;
    EXPECT_TRUE(doc.loadFile(path).ok) << path.toStdString();
    return doc.document()->toPlainText();
}

void writeDocument(const QString& path, const QString& text)
{
    RichDocument doc;
    QTextCursor(doc.document()).insertText(text);
    // ASSERT inside a void helper returns only from the helper, so the calling test keeps running
    // after a failed write.
    ASSERT_TRUE(doc.saveFile(path).ok);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, which then fails any comparison against
    // the expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PageCase
{
    // The value put in the 下移 spin box, in pixels.
    int topMargin;
    // The expected height of the preview and of zoneInfoHeight, in rows.
    int contentHeight;
};

class PreviewPages : public EditorTest, public ::testing::WithParamInterface<PageCase>
{
};

// A 40-pixel document in a 16-row zone takes three pages; "下移" adds to the
// height before it is rounded up to whole pages.
TEST_P(PreviewPages, RoundsTheDocumentUpToWholePagesAndMarksEachPageEnd)
{
    DocumentEditor* window = openEditor();
    makeDocumentOfHeight(40);
    // The margin adds to the document height before paging. 40 + 0 and 40 + 8 both fit three
    // 16-row pages (48). 40 + 9 = 49 needs a fourth page, giving 64.
    window->topMarginBox()->setValue(GetParam().topMargin);
    ASSERT_EQ(window->richDocument().documentHeight(), 40 + GetParam().topMargin);

    window->refreshPreview();

    const int height = GetParam().contentHeight;
    EXPECT_EQ(zone().zoneInfoHeight, height);
    EXPECT_EQ(window->previewHeight(), height);
    EXPECT_EQ(window->previewWidth(), 64);
    const QImage preview = window->previewImage();
    ASSERT_EQ(preview.height(), height);
    // Only the last row of each 16-row page (15, 31, 47, ...) is entirely blue.
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(isBlueRow(preview, y), (y + 1) % 16 == 0) << "row " << y;
}

// 8 is the largest margin that still fits three pages, and 9 is the first that needs four.
INSTANTIATE_TEST_SUITE_P(TopMargins, PreviewPages,
                         ::testing::Values(PageCase{0, 48}, PageCase{8, 48}, PageCase{9, 64}));

TEST_F(EditorTest, ShowsTheZoneSizeAndLaysTheTextOutAtTheZoneWidth)
{
    // A new window on a zone without a file is unnamed and unmodified, and it lays its text out at
    // the zone width of 64 set in SetUp.
    DocumentEditor* window = openEditor();
    EXPECT_EQ(window->statusText(EditorPanelZoneSize), QStringLiteral("分区大小:64*16"));
    EXPECT_EQ(window->richDocument().layoutWidth(), 64);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KVUntitled.kvf (*) - 图形-文字-表格混合编辑"));
    EXPECT_FALSE(window->isModified());
}

TEST_F(EditorTest, OpenedForTheCurrentZoneAndReportsEveryCloseAttempt)
{
    state.currentProgram = 3;
    state.currentZone = 2;
    zone().zoneType = ZoneDocument;
    zone().zoneWidth = 128;
    zone().zoneHeight = 32;
    int attempts = 0;
    // The lambda is the close callback. Counting its calls checks that one close attempt reports
    // exactly once.
    editor = openDocumentEditor(
        state, &tableDialog, nullptr, [&attempts] { ++attempts; }, &prompts);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(editor->statusText(EditorPanelZoneSize), QStringLiteral("分区大小:128*32"));
    EXPECT_EQ(editor->richDocument().layoutWidth(), 128);

    closeEditor();
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(editor) << "the window deletes itself";
}

TEST_F(EditorTest, ZoneWithoutDocumentAsksForANameAndAnRtfChoiceKeepsTheWindowOpen)
{
    DocumentEditor* window = openEditor();
    typeText(window, QStringLiteral("欢迎光临"));
    // Yes to the save question, then a save choice outside the project folder. The assertions
    // below expect welcome.rtf inside the project folder, so only the file name of the choice is
    // kept.
    prompts.answers = {QMessageBox::Yes};
    prompts.saveChoice = FileChoice{QStringLiteral("/elsewhere/welcome.rtf"), 2};

    closeEditor();

    ASSERT_EQ(prompts.questions, QStringList{QStringLiteral("现在保存图文分区修改吗?")});
    EXPECT_EQ(prompts.questionCaptions.value(0), QStringLiteral("请注意:分区已经修改"));
    EXPECT_EQ(prompts.saveDialogs, 1);
    EXPECT_EQ(prompts.lastDialogFolder, projectFolder(state));
    ASSERT_TRUE(editor) << "an RTF save does not let the close go on";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closeAttempts, 1);
    EXPECT_EQ(plainTextOf(projectPath(QStringLiteral("welcome.rtf"))), QStringLiteral("欢迎光临"));
    EXPECT_EQ(zone().zoneFile, QStringLiteral("welcome.rtf"));
    // The zone is now linked to the RTF file, but the window stays modified. That is why the
    // second close asks again and needs no save dialog.
    EXPECT_TRUE(window->isModified());

    // Asked again, the document now has a name and the save lets the window close.
    prompts.answers = {QMessageBox::Yes};
    closeEditor();
    EXPECT_EQ(prompts.saveDialogs, 1);
    EXPECT_FALSE(editor);
    EXPECT_EQ(closeAttempts, 2);
}

TEST_F(EditorTest, NativeSaveAsLinksTheZoneAndCloses)
{
    DocumentEditor* window = openEditor();
    typeText(window, QStringLiteral("Sale"));
    prompts.answers = {QMessageBox::Yes};
    // A .kvf choice inside the project folder: the save links the zone to it and lets the close
    // finish.
    prompts.saveChoice = FileChoice{projectPath(QStringLiteral("sale.kvf")), 1};

    closeEditor();

    EXPECT_FALSE(editor);
    EXPECT_EQ(zone().zoneFile, QStringLiteral("sale.kvf"));
    EXPECT_EQ(plainTextOf(projectPath(QStringLiteral("sale.kvf"))), QStringLiteral("Sale"));
    // Linking the zone sets the project's modified flag to 1.
    EXPECT_EQ(state.modifiedFlag, 1);
}

TEST_F(EditorTest, CloseQuestionAnswers)
{
    DocumentEditor* window = openEditor();
    typeText(window, QStringLiteral("x"));

    // Cancel stops the close before any save dialog, but the close-attempt signal has already
    // fired.
    prompts.answers = {QMessageBox::Cancel};
    closeEditor();
    ASSERT_TRUE(editor) << "Cancel keeps the window";
    EXPECT_EQ(closeAttempts, 1) << "the zone preview follows every attempt";
    EXPECT_EQ(prompts.saveDialogs, 0);

    prompts.answers = {QMessageBox::No};
    // No discards the change. The window closes, the zone stays unlinked, and the project folder
    // holds no files at all, not even a bitmap.
    closeEditor();
    EXPECT_FALSE(editor);
    EXPECT_EQ(closeAttempts, 2);
    EXPECT_TRUE(zone().zoneFile.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(EditorTest, MissingZoneDocumentIsCreatedEmpty)
{
    // The zone names a file that does not exist yet. Opening creates it empty by saving, which
    // leaves the window unmodified.
    zone().zoneFile = QStringLiteral("x.kvf");
    DocumentEditor* window = openEditor();

    const QString path = projectPath(QStringLiteral("x.kvf"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(plainTextOf(path).isEmpty());
    EXPECT_EQ(window->statusText(EditorPanelPath), path);
    EXPECT_EQ(window->documentPath(), path);
    EXPECT_FALSE(window->isModified());
    // The save that created it also wrote the zone's picture.
    EXPECT_TRUE(QFileInfo::exists(zoneBitmapFilePath(state, 1, 1)));
}

TEST_F(EditorTest, LoadsTheZoneDocumentByItsExtension)
{
    // Each file is written with RichDocument::saveFile under its own extension. Each case opens a
    // fresh editor on the zone and expects the matching text back.
    writeDocument(projectPath(QStringLiteral("a.kvf")), QStringLiteral("native"));
    writeDocument(projectPath(QStringLiteral("b.rtf")), QStringLiteral("rich text"));
    writeDocument(projectPath(QStringLiteral("c.kvc")), QStringLiteral("older native"));
    const struct
    {
        QString file;
        QString text;
    } cases[] = {{QStringLiteral("a.kvf"), QStringLiteral("native")},
                 {QStringLiteral("b.rtf"), QStringLiteral("rich text")},
                 {QStringLiteral("c.kvc"), QStringLiteral("older native")},
                 // Only the file-name part of a stored path counts.
                 {QStringLiteral("C:\\old\\place\\a.kvf"), QStringLiteral("native")}};
    for (const auto& c : cases) {
        zone().zoneFile = c.file;
        DocumentEditor* window = openEditor();
        EXPECT_EQ(window->richDocument().document()->toPlainText(), c.text) << c.file.toStdString();
        EXPECT_FALSE(window->isModified());
        // Deleting the window directly clears the fixture's QPointer, so TearDown does not delete
        // it a second time.
        delete window;
    }
    // No message box was shown for any case, including the stored Windows-style path.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(EditorTest, LoadedShiftSurvivesThePreviewAndTheNextSave)
{
    RichDocument stored;
    QTextCursor(stored.document()).insertText(QStringLiteral("down"));
    // A top margin of 7 is stored in the file. Opening must carry it into the 下移 box and the
    // document, and a save must write it back unchanged.
    stored.setTopMargin(7);
    ASSERT_TRUE(stored.saveFile(projectPath(QStringLiteral("shift.kvf"))).ok);
    zone().zoneFile = QStringLiteral("shift.kvf");

    DocumentEditor* window = openEditor();
    EXPECT_EQ(window->topMarginBox()->value(), 7);
    EXPECT_EQ(window->richDocument().topMargin(), 7);
    EXPECT_FALSE(window->isModified());
    ASSERT_TRUE(window->Save());
    RichDocument reloaded;
    ASSERT_TRUE(reloaded.loadFile(projectPath(QStringLiteral("shift.kvf"))).ok);
    EXPECT_EQ(reloaded.topMargin(), 7);
}

TEST_F(EditorTest, UnreadableZoneFileIsNeverOverwritten)
{
    // A .txt zone file that the document loader does not read. The editor opens empty, and the
    // file must come through a save byte for byte.
    QFile text(projectPath(QStringLiteral("0-0-1.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("old text zone\r\n");
    text.close();
    zone().zoneFile = QStringLiteral("0-0-1.txt");
    DocumentEditor* window = openEditor();
    EXPECT_TRUE(window->richDocument().document()->toPlainText().isEmpty());

    typeText(window, QStringLiteral("new"));
    // With no save choice the dialog comes back empty and Save fails. The check is that Save asks
    // for a name instead of writing over the .txt file.
    prompts.saveChoice = std::nullopt;
    EXPECT_FALSE(window->Save());
    EXPECT_EQ(prompts.saveDialogs, 1) << "the first save asks for a name";
    EXPECT_EQ(fileBytes(projectPath(QStringLiteral("0-0-1.txt"))), QByteArray("old text zone\r\n"));
}

TEST_F(EditorTest, UntitledDocumentOpensForAZoneWithoutFileButStaysUnnamed)
{
    // KVUntitled.kvf in the project folder is loaded for a zone without a file and shown in the
    // path panel. documentPath stays empty, so a save still asks for a name.
    writeDocument(projectPath(QStringLiteral("KVUntitled.kvf")), QStringLiteral("draft"));
    DocumentEditor* window = openEditor();
    EXPECT_EQ(window->richDocument().document()->toPlainText(), QStringLiteral("draft"));
    EXPECT_EQ(window->statusText(EditorPanelPath), projectPath(QStringLiteral("KVUntitled.kvf")));
    EXPECT_TRUE(window->documentPath().isEmpty());
}

TEST_F(EditorTest, DocumentOpenedFromAnotherFolderIsSavedIntoTheProjectFolder)
{
    QTemporaryDir other;
    const QString outside = other.path() + QStringLiteral("/menu.kvf");
    writeDocument(outside, QStringLiteral("今日特价"));
    zone().zoneFile = QStringLiteral("x.kvf");
    DocumentEditor* window = openEditor();
    // The open dialog is scripted to return a file outside the project folder.
    prompts.openChoice = FileChoice{outside, 1};

    window->findAction(QStringLiteral("openFile"))->trigger();
    EXPECT_EQ(window->richDocument().document()->toPlainText(), QStringLiteral("今日特价"));
    EXPECT_EQ(window->statusText(EditorPanelPath), outside);
    EXPECT_TRUE(window->isModified()) << "closing must offer to link it to the zone";

    // The save writes a copy with the same name into the project folder and links the zone to it.
    // The window's path, title and modified state then follow the copy.
    window->findAction(QStringLiteral("saveFile"))->trigger();

    EXPECT_EQ(plainTextOf(projectPath(QStringLiteral("menu.kvf"))), QStringLiteral("今日特价"));
    EXPECT_EQ(zone().zoneFile, QStringLiteral("menu.kvf"));
    EXPECT_EQ(window->documentPath(), projectPath(QStringLiteral("menu.kvf")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("menu.kvf - 图形-文字-表格混合编辑"));
    EXPECT_FALSE(window->isModified());
}

TEST_F(EditorTest, SaveWritesTheZoneBitmapWithoutPageLines)
{
    zone().zoneFile = QStringLiteral("x.kvf");
    DocumentEditor* window = openEditor();
    makeDocumentOfHeight(40);
    const QString bitmap = zoneBitmapFilePath(state, 1, 1);
    // The bitmap was written when the missing x.kvf was created at open. Removing it shows that
    // the explicit save writes it again.
    ASSERT_TRUE(QFile::remove(bitmap));

    window->findAction(QStringLiteral("saveFile"))->trigger();

    EXPECT_EQ(window->bitmapPath(), bitmap);
    EXPECT_TRUE(bitmap.endsWith(QStringLiteral("/ExtFile/0-0-1.bmp")));
    EXPECT_EQ(window->bitmapPending(), 0);
    const QImage saved(bitmap);
    ASSERT_FALSE(saved.isNull());
    // 40 rows round up to three 16-row pages, so the saved picture is 64 x 48. It has no blue
    // pixels, while the preview still marks row 15.
    EXPECT_EQ(saved.size(), QSize(64, 48));
    EXPECT_FALSE(hasBluePixel(saved));
    EXPECT_TRUE(isBlueRow(window->previewImage(), 15));

    // A preview without a save leaves the picture alone.
    ASSERT_TRUE(QFile::remove(bitmap));
    window->refreshPreview();
    EXPECT_FALSE(QFileInfo::exists(bitmap));
}

TEST_F(EditorTest, FailedSaveKeepsTheChangesAndTheWindow)
{
    // A folder where the document should go: the write cannot succeed.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("busy.kvf")));
    DocumentEditor* window = openEditor();
    typeText(window, QStringLiteral("keep me"));
    prompts.answers = {QMessageBox::Yes};
    prompts.saveChoice = FileChoice{projectPath(QStringLiteral("busy.kvf")), 1};

    closeEditor();

    ASSERT_TRUE(editor);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.takeErrors(), prompts.messages) << "the failed save is an error box";
    EXPECT_TRUE(window->isModified());
    // The failed save links nothing and leaves no bitmap waiting to be written.
    EXPECT_TRUE(zone().zoneFile.isEmpty());
    EXPECT_EQ(window->bitmapPending(), 0);
}

TEST_F(EditorTest, NewAndOpenAskFirstAndStopOnCancel)
{
    zone().zoneFile = QStringLiteral("x.kvf");
    DocumentEditor* window = openEditor();
    typeText(window, QStringLiteral("unsaved"));

    // Cancel on the new-file question keeps the text. Cancel on the open question stops before the
    // open dialog appears.
    prompts.answers = {QMessageBox::Cancel};
    window->findAction(QStringLiteral("newFile"))->trigger();
    EXPECT_EQ(window->richDocument().document()->toPlainText(), QStringLiteral("unsaved"));
    prompts.answers = {QMessageBox::Cancel};
    window->findAction(QStringLiteral("openFile"))->trigger();
    EXPECT_EQ(prompts.openDialogs, 0);

    // No discards the changes and leaves an empty, unnamed, unmodified document. That makes three
    // questions in all: one for each command, since the text stayed changed after each Cancel.
    prompts.answers = {QMessageBox::No};
    window->findAction(QStringLiteral("newFile"))->trigger();
    EXPECT_TRUE(window->richDocument().document()->toPlainText().isEmpty());
    EXPECT_TRUE(window->documentPath().isEmpty());
    EXPECT_FALSE(window->isModified());
    EXPECT_EQ(prompts.questions.size(), 3);
}

TEST_F(EditorTest, UnreadableDocumentIsReported)
{
    QFile bad(projectPath(QStringLiteral("bad.rtf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is not rich text");
    bad.close();
    zone().zoneFile = QStringLiteral("bad.rtf");
    openEditor();
    // Plain text in a .rtf file fails to load. The error box carries 错误 as its text and the reason
    // as its caption. The test claims it with takeErrors, so TearDown does not fail.
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("错误")});
    EXPECT_EQ(prompts.messageCaptions, QStringList{QStringLiteral("文件读错误。")});
    EXPECT_EQ(prompts.takeErrors(), QStringList{QStringLiteral("文件读错误。")});
}

struct ZoomCase
{
    // Caption the command is expected to show.
    QString entry;
    // Multiplier applied to the 64 x 48 preview size.
    QString caption;
    int factor;
};

class PreviewZoom : public EditorTest, public ::testing::WithParamInterface<ZoomCase>
{
};

TEST_P(PreviewZoom, EntryScalesThePreview)
{
    DocumentEditor* window = openEditor();
    makeDocumentOfHeight(40);
    QAction* entry = window->findAction(GetParam().entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), GetParam().caption);
    entry->trigger();
    // The 40-row document is shown as 64 x 48 after rounding up to pages. The picture widget's
    // size is that size times the case's factor.
    EXPECT_EQ(window->previewPicture()->size(), QSize(64, 48) * GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Entries, PreviewZoom,
                         ::testing::Values(ZoomCase{QStringLiteral("zoom1"), QStringLiteral("放大1倍"), 1},
                                           ZoomCase{QStringLiteral("zoom2"), QStringLiteral("放大2倍"), 3},
                                           ZoomCase{QStringLiteral("zoom3"), QStringLiteral("放大3倍"), 4},
                                           ZoomCase{QStringLiteral("zoom4"), QStringLiteral("放大4倍"), 5},
                                           ZoomCase{QStringLiteral("zoom5"), QStringLiteral("放大5倍"), 6}));

// Commands are found by object name, which stays the same in every interface
// language; two commands sharing a name would make the lookup pick either.
TEST_F(EditorTest, EveryNamedCommandHasANameOfItsOwn)
{
    DocumentEditor* window = openEditor();
    QStringList names;
    // Only actions with an object name are checked. A name seen twice fails at its second
    // occurrence.
    for (const QAction* action : window->findChildren<QAction*>()) {
        if (action->objectName().isEmpty())
            continue;
        EXPECT_FALSE(names.contains(action->objectName())) << action->objectName().toStdString();
        names.append(action->objectName());
    }
    EXPECT_EQ(window->findAction(QStringLiteral("saveFile"))->text(), QStringLiteral("保存文件"));
    // findAction matches object names only, so looking up a caption finds nothing.
    EXPECT_EQ(window->findAction(QStringLiteral("保存文件")), nullptr);
}

TEST_F(EditorTest, PreviewOfAZoneWithoutHeightStillShowsTheDocument)
{
    // With a zone height of 0 there is no page size. The preview keeps the document's 40 rows,
    // draws no page lines, and zoneInfoHeight stays 0.
    zone().zoneHeight = 0;
    DocumentEditor* window = openEditor();
    makeDocumentOfHeight(40);
    window->refreshPreview();
    EXPECT_EQ(zone().zoneInfoHeight, 0);
    EXPECT_EQ(window->previewImage().height(), 40);
    EXPECT_FALSE(hasBluePixel(window->previewImage()));
}

} // namespace
} // namespace dotsign::test
