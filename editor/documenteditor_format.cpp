// The formatting commands of the document editor: font boxes, character and
// paragraph formats, colours, lists, pictures and tables.

#include "editor/documenteditor.h"
#include "editor/documenteditor_actions.h"
#include "editor/documenttextedit.h"
#include "editor/editoricons.h"
#include "editor/tableediting.h"
#include "editor/tablesizedialog.h"
#include "project/zonefiles.h"

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QUrl>
#include <QUuid>
#include <algorithm>

namespace dotsign {

namespace {

// Largest point size that applyFontSizeBox accepts from the size box; any typed size outside 1 to
// 400 makes it beep and leaves the text unchanged.
constexpr int kMaxFontPoints = 400;

// Sets a flag for the lifetime of the guard, also when an exception passes.
class BusyGuard
{
public:
    // The flag is held by reference, so the guard must not outlive it. The destructor always
    // writes false, so a guard nested inside another on the same flag clears the flag when the
    // inner one ends.
    explicit BusyGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_flag;
};

// Gives the fallback when no brush was set (style NoBrush), so a format with no foreground of its
// own still yields a colour for the colour dialog to start from.
QColor brushColour(const QBrush& brush, const QColor& fallback)
{
    return brush.style() == Qt::NoBrush ? fallback : brush.color();
}

} // namespace

// Every formatting command passes through here; only the properties set in `format` are merged, so
// toggling italic leaves the font, size and colours of the text as they were.
void DocumentEditor::mergeFormat(const QTextCharFormat& format)
{
    m_edit->mergeCurrentCharFormat(format);
}

void DocumentEditor::applyFontFamily(const QString& family)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    mergeFormat(format);
}

void DocumentEditor::applyFontSize(int points)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
}

// The typed name is matched exactly but without regard to case, so "arial" selects and applies a
// list entry "Arial". A name not in the list only beeps. Focus goes back to the editing area in
// both cases.
void DocumentEditor::applyFontNameBox()
{
    const QString text = m_fontName->currentText().trimmed();
    // While updateFormatControls fills the boxes from the caret's format, nothing is written back
    // into the text.
    if (m_styleSyncBusy)
        return;
    const int index = m_fontName->findText(text, Qt::MatchFixedString);
    if (index < 0) {
        m_prompts->beep();
    } else {
        m_fontName->setCurrentIndex(index);
        applyFontFamily(m_fontName->itemText(index));
    }
    m_edit->setFocus();
}

// Only whole numbers from 1 to kMaxFontPoints are applied: "12" applies 12 points, while "0",
// "401", "12.5" and an empty box each fail the check and beep.
void DocumentEditor::applyFontSizeBox()
{
    if (m_styleSyncBusy)
        return;
    bool ok = false;
    const int points = m_fontSize->currentText().trimmed().toInt(&ok);
    if (!ok || points < 1 || points > kMaxFontPoints)
        m_prompts->beep();
    else
        applyFontSize(points);
    m_edit->setFocus();
}

// Runs on each cursor move and format change. The guard holds m_styleSyncBusy for the whole
// method, so the value changes it causes in the spin boxes and font boxes do not turn back into
// formatting commands.
void DocumentEditor::updateFormatControls()
{
    BusyGuard busy(m_styleSyncBusy);
    const QTextCursor cursor = m_edit->textCursor();
    m_lineSpacing->setValue(paragraphLineSpacing(cursor.block()));
    m_topMargin->setValue(m_doc.topMargin());
    const QTextCharFormat format = m_edit->currentCharFormat();
    // Properties the caret's format leaves unset are taken from the document's default font, so
    // the boxes show the font the text is really drawn in.
    const QFont font = format.font().resolve(m_doc.document()->defaultFont());
    const QString family = font.families().value(0, font.family());
    // A family that is not in the list is still shown, as typed text in the box, instead of
    // leaving the previous entry selected.
    const int index = m_fontName->findText(family, Qt::MatchFixedString);
    if (index >= 0)
        m_fontName->setCurrentIndex(index);
    else
        m_fontName->setEditText(family);
    applyFontNameBox(); // does nothing while busy, as when the operator clicks
    // pointSizeF is not positive when the size is given in pixels; the box then shows 12. Sizes
    // are rounded for display, e.g. 10.5 points shows as "11".
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
    m_fontSize->setEditText(QString::number(qRound(points)));
    updateFormatActions(format);
}

// Unlike the font boxes, the new value goes to the caret's paragraphs as soon as the arrows change
// it.
void DocumentEditor::lineSpacingChanged(int value)
{
    if (m_styleSyncBusy)
        return;
    QTextCursor cursor = m_edit->textCursor();
    applyLineSpacing(cursor, value);
}

// The top margin belongs to the whole document, not to the paragraph at the caret.
void DocumentEditor::topMarginChanged(int value)
{
    if (m_styleSyncBusy)
        return;
    m_doc.setTopMargin(value);
}

// Nothing is inserted when the dialog is cancelled. The table is sized from the zone's layout
// width, and the moved cursor is set back on the editor so the caret ends where the insertion left
// it.
void DocumentEditor::chooseAndInsertTable()
{
    if (!m_prompts->runTableDialog(*m_tableDialog))
        return;
    QTextCursor cursor = m_edit->textCursor();
    insertZoneTable(cursor, m_tableDialog->parameters(), m_doc.layoutWidth());
    m_edit->setTextCursor(cursor);
    m_edit->setFocus();
}

// Turning bold off sets the weight to Normal explicitly instead of clearing the property.
void DocumentEditor::toggleBold(bool on)
{
    QTextCharFormat format;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(format);
}

void DocumentEditor::toggleItalic(bool on)
{
    QTextCharFormat format;
    format.setFontItalic(on);
    mergeFormat(format);
}

void DocumentEditor::toggleUnderline(bool on)
{
    QTextCharFormat format;
    format.setFontUnderline(on);
    mergeFormat(format);
}

void DocumentEditor::toggleStrike(bool on)
{
    QTextCharFormat format;
    format.setFontStrikeOut(on);
    mergeFormat(format);
}

// The dialog starts from the colour at the caret. The toolbar icon is repainted in the chosen
// colour, and neither the text nor the icon changes when the dialog is cancelled.
void DocumentEditor::chooseTextColour()
{
    const QColor current = brushColour(m_edit->currentCharFormat().foreground(), defaultTextColour());
    const std::optional<QColor> colour = m_prompts->chooseColour(this, current, tr("文字颜色"));
    if (!colour)
        return;
    QTextCharFormat format;
    format.setForeground(*colour);
    mergeFormat(format);
    m_actions->textColour->setIcon(editorIcon(EditorIcon::TextColour, *colour));
}

void DocumentEditor::chooseTextBackground()
{
    const QColor current = brushColour(m_edit->currentCharFormat().background(), Qt::black);
    const std::optional<QColor> colour = m_prompts->chooseColour(this, current, tr("文字背景颜色"));
    if (!colour)
        return;
    QTextCharFormat format;
    format.setBackground(*colour);
    mergeFormat(format);
    m_actions->textBackground->setIcon(editorIcon(EditorIcon::TextBackground, *colour));
}

// Only the background is merged into the block format of each paragraph the cursor covers;
// alignment, indent and spacing are kept.
void DocumentEditor::chooseParagraphBackground()
{
    QTextCursor cursor = m_edit->textCursor();
    const QColor current = brushColour(cursor.blockFormat().background(), Qt::black);
    const std::optional<QColor> colour = m_prompts->chooseColour(this, current, tr("段落背景颜色"));
    if (!colour)
        return;
    QTextBlockFormat format;
    format.setBackground(*colour);
    cursor.mergeBlockFormat(format);
    m_actions->paragraphBackground->setIcon(editorIcon(EditorIcon::ParagraphBackground, *colour));
}

// The whole root frame format is copied and only its background is replaced, so the frame's other
// properties survive.
void DocumentEditor::chooseDocumentBackground()
{
    QTextFrame* root = m_doc.document()->rootFrame();
    const QColor current = brushColour(root->frameFormat().background(), Qt::black);
    const std::optional<QColor> colour = m_prompts->chooseColour(this, current, tr("文档背景颜色"));
    if (!colour)
        return;
    QTextFrameFormat format = root->frameFormat();
    format.setBackground(*colour);
    root->setFrameFormat(format);
    m_actions->documentBackground->setIcon(editorIcon(EditorIcon::DocumentBackground, *colour));
}

// Does nothing when the caret is not in a table; the dialog starts from black, not from the cell's
// present colour.
void DocumentEditor::chooseCellColour()
{
    const QTextCursor cursor = m_edit->textCursor();
    if (!cursor.currentTable())
        return;
    const std::optional<QColor> colour = m_prompts->chooseColour(this, Qt::black, tr("单元格颜色"));
    if (colour)
        setTableCellBackground(cursor, *colour);
}

// This command does not check that the caret is in a table before the dialog opens; the dialog
// starts from red.
void DocumentEditor::chooseTableBorderColour()
{
    const std::optional<QColor> colour = m_prompts->chooseColour(this, QColor(255, 0, 0), tr("表格边框颜色"));
    if (colour)
        setTableBorderColour(m_edit->textCursor(), *colour);
}

void DocumentEditor::setAlignment(Qt::Alignment alignment)
{
    m_edit->setAlignment(alignment);
    // The alignment buttons are refreshed here, since a change of alignment alone does not change
    // the character format.
    updateFormatActions(m_edit->currentCharFormat());
}

// Everything happens in one edit block, so a single undo reverts it. In a list the whole list's
// indent changes and stays within 1 to 16; a plain paragraph's indent stays within 0 to 16. For
// example, a list at indent 1 stays at 1 after a step of -1.
void DocumentEditor::changeIndent(int step)
{
    QTextCursor cursor = m_edit->textCursor();
    cursor.beginEditBlock();
    if (QTextList* list = cursor.currentList()) {
        QTextListFormat format = list->format();
        format.setIndent(std::clamp(format.indent() + step, 1, 16));
        list->setFormat(format);
    } else {
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(std::clamp(format.indent() + step, 0, 16));
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

// Three cases: the same list style again takes the paragraphs out of the list; the other style
// restyles the whole list at the caret; no list makes a new one from the selected paragraphs. All
// of it is one undo step.
void DocumentEditor::toggleList(bool numbered)
{
    QTextCursor cursor = m_edit->textCursor();
    const QTextListFormat::Style style = numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    cursor.beginEditBlock();
    QTextList* list = cursor.currentList();
    if (list && list->format().style() == style) {
        // Taking the paragraphs out of the list.
        const QTextBlock first = m_doc.document()->findBlock(cursor.selectionStart());
        const QTextBlock last = m_doc.document()->findBlock(cursor.selectionEnd());
        // The walk runs from the block of the selection start through the block of the selection
        // end, inclusive. With no selection, first and last are the same block, so only the
        // caret's paragraph is changed.
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (QTextList* owner = block.textList())
                owner->remove(block);
            QTextCursor blockCursor(block);
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            blockCursor.setBlockFormat(format);
            if (block == last)
                break;
        }
    } else if (list) {
        QTextListFormat format = list->format();
        format.setStyle(style);
        list->setFormat(format);
    } else {
        cursor.createList(style);
    }
    cursor.endEditBlock();
}

void DocumentEditor::insertPicture()
{
    const std::optional<FileChoice> choice = m_prompts->chooseOpenFile(
        this, projectDirectory(), {tr("图片文件 (*.png *.jpg *.jpeg *.gif *.bmp)")});
    // A cancelled dialog or an empty path inserts nothing and shows no message.
    if (!choice || choice->path.isEmpty())
        return;
    QString refusal;
    const QImage image = readPictureFile(choice->path, &refusal);
    if (image.isNull())
        m_prompts->showMessage(this, refusal, tr("错误"));
    else
        insertImage(image);
}

// Pictures larger than kMaxPictureSide on either side are scaled down first, keeping their
// proportions. The displayed width is then capped at the zone's layout width.
bool DocumentEditor::insertImage(const QImage& image)
{
    if (image.isNull())
        return false;
    QImage picture = image;
    if (picture.width() > kMaxPictureSide || picture.height() > kMaxPictureSide)
        picture = picture.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio);
    // Each insertion gets its own resource name, so two pictures inserted from the same file are
    // stored as separate resources.
    const QString name =
        QStringLiteral("picture-%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_doc.document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    QTextImageFormat format;
    format.setName(name);
    // A picture wider than the zone is shown at the zone's width.
    const int zoneWidth = m_doc.layoutWidth();
    const int width = std::min(picture.width(), std::max(1, zoneWidth));
    format.setWidth(width);
    // The height keeps the proportions of the width. For example, a 400 × 200 picture in a
    // 128-pixel zone is shown at 128 × 64. The product is taken in 64 bits so that it cannot
    // overflow, and the height is at least 1, as for a 1000 × 1 strip.
    format.setHeight(std::max(1, int(qint64(picture.height()) * width / picture.width())));
    m_edit->textCursor().insertImage(format);
    m_edit->setFocus();
    return true;
}

} // namespace dotsign
