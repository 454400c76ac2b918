// The editor's formatting commands: font boxes and their guard, line spacing
// and top margin, tables, pictures, find and replace.

#include "editor/findreplacedialog.h"
#include "editor/support_editor.h"
#include "editor/tableediting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QUrl>

namespace dotsign::test {
namespace {

// Puts "one two" in the document and selects "two".
QTextCursor selectSecondWord(DocumentEditor* window)
{
    // A fresh cursor ends at position 7 after the insert, so PreviousWord with KeepAnchor moves it
    // back to 4 and selects "two". The caller's copy keeps that selection as well as the text
    // edit.
    QTextCursor cursor(window->richDocument().document());
    cursor.insertText(QStringLiteral("one two"));
    cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    window->textEdit()->setTextCursor(cursor);
    return cursor;
}

// With no selection, charFormat gives the format of the character just before the position.
// Position 6 reads the 'w' of "two", and position 2 reads the 'n' of "one".
QTextCharFormat formatAt(DocumentEditor* window, int position)
{
    QTextCursor cursor(window->richDocument().document());
    cursor.setPosition(position);
    return cursor.charFormat();
}

// Checks that an unlisted face name beeps and leaves the text alone, and that a listed face is
// applied only to the selected word, with no further beep.
TEST_F(EditorTest, FontNameBoxAppliesListedFontsAndBeepsAtOthers)
{
    DocumentEditor* window = openEditor();
    selectSecondWord(window);
    QComboBox* box = window->fontNameBox();
    EXPECT_EQ(box->currentText(), QStringLiteral("宋体"));

    box->setEditText(QStringLiteral("No Such Face"));
    window->applyFontNameBox();
    EXPECT_EQ(prompts.beeps, 1);
    // Position 6 falls inside the selected word, so this shows that the rejected name was not
    // applied.
    EXPECT_NE(formatAt(window, 6).font().families().value(0), QStringLiteral("No Such Face"));

    box->setEditText(QStringLiteral("黑体"));
    window->applyFontNameBox();
    // The count stays at 1 from the earlier rejection, so a listed name does not beep.
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(formatAt(window, 6).font().families().value(0), QStringLiteral("黑体"));
    // Position 2 lies in "one", outside the selection, and must keep its face.
    EXPECT_NE(formatAt(window, 2).font().families().value(0), QStringLiteral("黑体")) << "only the selection";
}

TEST_F(EditorTest, FontSizeBoxTakesWholeNumbersOnly)
{
    DocumentEditor* window = openEditor();
    selectSecondWord(window);
    // Each of the three texts (not a number, zero, a fraction) is rejected with one beep, giving
    // three in all.
    for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("12.5")}) {
        window->fontSizeBox()->setEditText(bad);
        window->applyFontSizeBox();
    }
    EXPECT_EQ(prompts.beeps, 3);

    window->fontSizeBox()->setEditText(QStringLiteral("24"));
    // Return pressed in the box's line edit applies the size with no explicit applyFontSizeBox
    // call.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window->fontSizeBox()->lineEdit(), &enter);
    EXPECT_EQ(formatAt(window, 6).fontPointSize(), 24);
}

// The run uses a face that is not installed, at 36 points with 150% proportional line height.
// Syncing the boxes from the caret must show those values as they are, even the unlisted face.
TEST_F(EditorTest, CaretStyleFillsTheBoxesWithoutChangingTheDocument)
{
    DocumentEditor* window = openEditor();
    QTextCursor cursor(window->richDocument().document());
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QStringLiteral("Face Not Installed")});
    format.setFontPointSize(36);
    cursor.insertText(QStringLiteral("big"), format);
    QTextBlockFormat spacing;
    spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(spacing);
    // Cleared after the setup edits, so the final isModified check sees only what
    // updateFormatControls changes.
    window->setModified(false);

    // The cursor sits after "big", so the caret's format is the one inserted above.
    window->textEdit()->setTextCursor(cursor);
    window->updateFormatControls();

    EXPECT_EQ(window->fontNameBox()->currentText(), QStringLiteral("Face Not Installed"));
    EXPECT_EQ(window->fontSizeBox()->currentText(), QStringLiteral("36"));
    EXPECT_EQ(window->lineSpacingBox()->value(), 150);
    EXPECT_EQ(prompts.beeps, 0) << "the font box's handler does nothing while the boxes follow the caret";
    EXPECT_FALSE(window->styleSyncBusy());
    EXPECT_FALSE(window->isModified());
}

// Only the caret's paragraph takes the new spacing. insertBlock leaves the caret in block 1, so
// block 1 gets 200 and block 0 keeps 100.
TEST_F(EditorTest, LineSpacingAppliesToTheSelectedParagraphs)
{
    DocumentEditor* window = openEditor();
    QTextCursor cursor(window->richDocument().document());
    cursor.insertText(QStringLiteral("first"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("second"));
    window->textEdit()->setTextCursor(cursor);

    // Setting the value alone applies the spacing; no separate apply call follows.
    window->lineSpacingBox()->setValue(200);

    const QTextDocument* doc = window->richDocument().document();
    EXPECT_EQ(paragraphLineSpacing(doc->findBlockByNumber(1)), 200);
    EXPECT_EQ(paragraphLineSpacing(doc->findBlockByNumber(0)), 100);
}

// A top margin lengthens the document by its size and is written to the zone file.
TEST_F(EditorTest, ShiftMovesTheContentDownAndReachesTheSavedDocument)
{
    zone().zoneFile = QStringLiteral("x.kvf");
    DocumentEditor* window = openEditor();
    makeDocumentOfHeight(16);
    window->topMarginBox()->setValue(5);
    // The content is 16 high and the margin is 5, so the document is 16 + 5 = 21.
    EXPECT_EQ(window->richDocument().documentHeight(), 21);
    ASSERT_TRUE(window->Save());

    // A separate RichDocument reads the saved file, so the margin checked here comes from disk.
    RichDocument reloaded;
    ASSERT_TRUE(reloaded.loadFile(projectPath(QStringLiteral("x.kvf"))).ok);
    EXPECT_EQ(reloaded.topMargin(), 5);
}

TEST_F(EditorTest, ShiftAndSpacingBoxesIgnoreTypedKeys)
{
    DocumentEditor* window = openEditor();
    QSpinBox* box = window->topMarginBox();
    box->setFocus();
    // A typed digit leaves the value at 0; only the arrow key steps it, 0 to 1.
    QTest::keyClick(box, Qt::Key_5);
    EXPECT_EQ(box->value(), 0);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->value(), 1);
}

// tableDialog is the fixture's dialog. Its starting values are 2×2 with border widths of 1 and an
// outer colour of (255, 0, 0).
TEST_F(EditorTest, TableDialogStartsWithItsDefaultsAndKeepsConfirmedValues)
{
    const TableParameters first = tableDialog.parameters();
    EXPECT_EQ(first.rows, 2);
    EXPECT_EQ(first.columns, 2);
    EXPECT_EQ(first.outerBorderWidth, 1);
    EXPECT_EQ(first.innerBorderWidth, 1);
    EXPECT_EQ(first.outerBorderColour, QColor(255, 0, 0));

    tableDialog.rowsBox()->setValue(5);
    // reject keeps the last confirmed parameters even though the box still shows 5; accept then
    // copies the boxes into the parameters.
    tableDialog.reject();
    EXPECT_EQ(tableDialog.parameters().rows, 2) << "cancel leaves the parameters";
    EXPECT_EQ(tableDialog.rowsBox()->value(), 5) << "and the boxes as typed";
    tableDialog.accept();
    EXPECT_EQ(tableDialog.parameters().rows, 5);
}

// The table action calls prompts.tableAnswer with the dialog. Here it sets every box, accepts, and
// returns true.
TEST_F(EditorTest, InsertTableUsesTheDialogValues)
{
    DocumentEditor* window = openEditor();
    prompts.tableAnswer = [](TableSizeDialog& dialog) {
        dialog.rowsBox()->setValue(3);
        dialog.columnsBox()->setValue(4);
        dialog.outerWidthBox()->setValue(2);
        dialog.innerWidthBox()->setValue(1);
        dialog.setOuterColour(QColor(0, 255, 0));
        dialog.setInnerColour(QColor(255, 255, 0));
        dialog.accept();
        return true;
    };

    window->findAction(QStringLiteral("table"))->trigger();

    // After insertion the caret is inside the new table, so currentTable finds it.
    QTextTable* table = window->textEdit()->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 4);
    // The outer width and colour go to the table format. The inner width and colour go to each
    // cell's borders, checked at cell (1,1) along with the kTableCellPadding padding.
    EXPECT_EQ(table->format().border(), 2);
    EXPECT_EQ(table->format().borderBrush().color(), QColor(0, 255, 0));
    const QTextTableCellFormat cell = table->cellAt(1, 1).format().toTableCellFormat();
    EXPECT_EQ(cell.topBorder(), 1);
    EXPECT_EQ(cell.topBorderBrush().color(), QColor(255, 255, 0));
    EXPECT_EQ(cell.topPadding(), kTableCellPadding);

    // Cancelled, nothing goes in.
    prompts.tableAnswer = [](TableSizeDialog& dialog) {
        dialog.reject();
        return false;
    };
    // Comparing characterCount before and after shows that the rejected dialog put nothing into
    // the document.
    const int before = window->richDocument().document()->characterCount();
    window->chooseAndInsertTable();
    EXPECT_EQ(window->richDocument().document()->characterCount(), before);
}

// Runs on a bare QTextDocument without the editor. Each command works on the table holding the
// cursor and returns false for a cursor outside any table.
TEST(TableEditing, CommandsOnTheTableUnderTheCursor)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    TableParameters parameters;
    // Default parameters give 2 rows; 200 is the zone width passed to the insertion.
    QTextTable* table = insertZoneTable(cursor, parameters, 200);
    ASSERT_EQ(table->rows(), 2);

    // The cursor is still inside the table, so both commands find it. One row and one column are
    // added, turning 2×2 into 3×3.
    EXPECT_TRUE(insertTableRow(cursor, true));
    EXPECT_TRUE(insertTableColumn(cursor, false));
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(1, 0).format().toTableCellFormat().topBorderBrush().color(), QColor(255, 0, 0))
        << "new cells look like their neighbours";

    EXPECT_TRUE(setTableCellBackground(cursor, QColor(0, 0, 128)));
    EXPECT_EQ(table->cellAt(cursor).format().background().color(), QColor(0, 0, 128));

    // The selection runs from cell (0,0) to the start of cell (0,1), covering two cells, so
    // merging gives a span of 2. Splitting the merged cell brings the span back to 1.
    QTextCursor select = table->cellAt(0, 0).firstCursorPosition();
    select.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    EXPECT_TRUE(mergeTableCells(select));
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_TRUE(splitTableCell(table->cellAt(0, 0).firstCursorPosition()));
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);

    // Removing row 2 and column 2 takes the 3×3 table back to 2×2.
    EXPECT_TRUE(removeTableRows(table->cellAt(2, 0).firstCursorPosition()));
    EXPECT_TRUE(removeTableColumns(table->cellAt(0, 2).firstCursorPosition()));
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);

    // A cursor at the document end lies past the table frame, so each command reports false.
    QTextCursor outside(&doc);
    outside.movePosition(QTextCursor::End);
    EXPECT_FALSE(insertTableRow(outside, true));
    EXPECT_FALSE(mergeTableCells(outside));
    EXPECT_FALSE(setTableCellBackground(outside, Qt::red));
}

TEST(TableEditing, FirstColumnAsksForItsWidthOnlyWhenTheZoneLeavesRoom)
{
    TableParameters parameters;
    parameters.columns = 3;
    // With 3 columns, a width of 200 gets column width constraints and a width of 50 gets none.
    for (const auto& [width, constrained] : {std::pair{200, true}, std::pair{50, false}}) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextTable* table = insertZoneTable(cursor, parameters, width);
        // Only whether constraints exist is checked, not their values.
        EXPECT_EQ(!table->format().columnWidthConstraints().isEmpty(), constrained) << width;
    }
}

// The picture is inserted through its action, saved, and reloaded into a document laid out 64
// wide. The reloaded document must show the picture and be no wider than 64, although the picture
// is 128 wide.
TEST_F(EditorTest, PictureIsScaledToTheZoneWidthAndTravelsInTheDocument)
{
    zone().zoneFile = QStringLiteral("x.kvf");
    DocumentEditor* window = openEditor();
    QImage picture(128, 32, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    const QString path = projectPath(QStringLiteral("logo.png"));
    ASSERT_TRUE(picture.save(path));
    // The open-file prompt returns this path when the picture action asks for a file.
    prompts.openChoice = FileChoice{path, 1};

    window->findAction(QStringLiteral("picture"))->trigger();
    ASSERT_TRUE(window->Save());

    RichDocument reloaded;
    reloaded.setLayoutWidth(64);
    ASSERT_TRUE(reloaded.loadFile(projectPath(QStringLiteral("x.kvf"))).ok);
    // Scaled to 64 wide, the 128×32 picture becomes 64×16, so (32,8) is its middle.
    const QImage shown = reloaded.render(64, reloaded.documentHeight());
    EXPECT_EQ(shown.pixelColor(32, 8), QColor(0, 255, 0));
    EXPECT_LE(reloaded.documentWidth(), 64);

    // Offering the saved document file itself as the picture must fail with exactly one message,
    // and that message must be an error.
    prompts.openChoice = FileChoice{projectPath(QStringLiteral("x.kvf")), 1};
    window->insertPicture();
    EXPECT_EQ(prompts.messages.size(), 1) << "a file that is no picture is reported";
    EXPECT_EQ(prompts.takeErrors(), prompts.messages) << "in an error box";
}

TEST_F(EditorTest, CharacterAndParagraphCommands)
{
    DocumentEditor* window = openEditor();
    selectSecondWord(window);
    // The colour prompt answers (0, 255, 0) when textColour asks.
    prompts.colour = QColor(0, 255, 0);
    window->findAction(QStringLiteral("bold"))->trigger();
    window->findAction(QStringLiteral("textColour"))->trigger();
    window->findAction(QStringLiteral("alignCenter"))->trigger();
    window->findAction(QStringLiteral("bullets"))->trigger();

    // Bold and colour are character formats, so they are read at the 'w' of the selection.
    // Alignment and bullets are block formats, read on the only block.
    const QTextCharFormat format = formatAt(window, 6);
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_EQ(format.foreground().color(), QColor(0, 255, 0));
    const QTextBlock block = window->richDocument().document()->firstBlock();
    EXPECT_TRUE(block.blockFormat().alignment() & Qt::AlignHCenter);
    ASSERT_NE(block.textList(), nullptr);

    // A second trigger of bullets removes the list, and undo brings it back, so the toggle goes
    // through the document's undo stack.
    window->findAction(QStringLiteral("bullets"))->trigger();
    EXPECT_EQ(window->richDocument().document()->firstBlock().textList(), nullptr);

    window->findAction(QStringLiteral("undo"))->trigger();
    EXPECT_NE(window->richDocument().document()->firstBlock().textList(), nullptr);
}

// The first case shows that inserted text is not searched again: "a" replaced by "aa" in "a b a"
// gives 2 replacements, not a loop. An empty search text replaces nothing and returns 0.
TEST(FindReplace, ReplacesEveryOccurrenceOnce)
{
    const struct
    {
        QString text, find, replacement, result;
        int count;
    } cases[] = {
        {QStringLiteral("a b a"), QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aa b aa"), 2},
        {QStringLiteral("特价 特价"), QStringLiteral("特价"), QStringLiteral("新品"),
         QStringLiteral("新品 新品"), 2},
        {QStringLiteral("abc"), QString(), QStringLiteral("x"), QStringLiteral("abc"), 0},
        {QStringLiteral("abc"), QStringLiteral("z"), QStringLiteral("x"), QStringLiteral("abc"), 0},
    };
    // Each case gets a fresh document, so the counts do not carry over.
    for (const auto& c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        EXPECT_EQ(replaceAllInDocument(&doc, c.find, c.replacement, {}), c.count) << c.text.toStdString();
        EXPECT_EQ(doc.toPlainText(), c.result);
    }
}

// Repeated findNext calls step from the match at 0 to the one at 10, then wrap back to 0. A miss
// returns false and fills the result text.
TEST_F(EditorTest, FindNextWrapsAndReportsMisses)
{
    DocumentEditor* window = openEditor();
    QTextCursor(window->richDocument().document()).insertText(QStringLiteral("red green red"));
    FindReplaceDialog* dialog = window->findReplaceDialog();
    dialog->setFindText(QStringLiteral("red"));
    EXPECT_TRUE(dialog->findNext());
    EXPECT_EQ(window->textEdit()->textCursor().selectionStart(), 0);
    EXPECT_TRUE(dialog->findNext());
    // In "red green red" the second "red" starts at index 10.
    EXPECT_EQ(window->textEdit()->textCursor().selectionStart(), 10);
    EXPECT_TRUE(dialog->findNext());
    EXPECT_EQ(window->textEdit()->textCursor().selectionStart(), 0);

    dialog->setFindText(QStringLiteral("blue"));
    EXPECT_FALSE(dialog->findNext());
    EXPECT_FALSE(dialog->resultText().isEmpty());
}

} // namespace
} // namespace dotsign::test

namespace dotsign::test {
namespace {

// A clipboard image pastes at the caret and renders at (5,5). Pasted HTML whose img points at a
// local copy of the same green picture must leave no green in row 5.
TEST_F(EditorTest, PastedPictureGoesInAtTheCaretAndPastedLinksReadNothing)
{
    DocumentEditor* window = openEditor();
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    QGuiApplication::clipboard()->setImage(picture);
    window->textEdit()->paste();
    const QImage shown = window->richDocument().render(64, 16);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 255, 0));

    // A link in pasted rich text must not make the document read a local file.
    QTemporaryDir other;
    const QString secret = other.path() + QStringLiteral("/secret.png");
    ASSERT_TRUE(picture.save(secret));
    // The clipboard takes ownership of the QMimeData given to setMimeData, so it is not deleted
    // here.
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p>x<img src=\"%1\"></p>").arg(QUrl::fromLocalFile(secret).toString()));
    QGuiApplication::clipboard()->setMimeData(mime);
    // Clearing first means any green in row 5 could only come from the linked file.
    window->richDocument().clear();
    window->textEdit()->paste();
    const QImage after = window->richDocument().render(64, 16);
    // Checks every pixel of the 64-wide row 5, so green anywhere in it fails.
    for (int x = 0; x < 64; ++x)
        ASSERT_NE(after.pixelColor(x, 5), QColor(0, 255, 0)) << x;
}

} // namespace
} // namespace dotsign::test
