/*
 * A main window that edits a zone's mixed text, picture and table document and keeps it in step
 * with the project's current zone. ShowFilename loads the zone's document the first time the
 * window is shown. refreshPreview renders the document, stores its page-rounded height in the zone
 * record and, after a save, writes the zone bitmap once. Save, SaveAs, Open and New go through
 * SaveIfNeeded and the prompts object. They write into the project folder and set the project's
 * modified flag when the zone takes a new file name. The find-and-replace dialog is made on first
 * use and closed together with the window.
 */
#include "editor/documenteditor.h"
#include "editor/documenteditor_actions.h"

#include "editor/findreplacedialog.h"
#include "editor/previewpicture.h"
#include "editor/tablesizedialog.h"
#include "project/atomicfile.h"
#include "project/projectstate.h"
#include "project/zonefiles.h"
#include "render/fonts.h"
#include "render/richdocumentsafety.h"
#include "render/zonerender.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTextEdit>
#include <algorithm>

namespace dotsign {

namespace {

const QColor kPageLineColour(0, 0, 255);
// Documents larger than this are not read: no zone document comes near it.
constexpr qint64 kMaxDocumentFileSize = qint64(256) * 1024 * 1024;

QStringList documentFilters()
{
    // SaveAs and loadByFilter treat filter index 2 as this second, RTF entry.
    return {QStringLiteral("RaRorUzud Format Files (*.kvf)"), QStringLiteral("Word Format Files(*.rtf)")};
}

} // namespace

DocumentEditor::~DocumentEditor()
{
    // The text edit outlives the members (Qt deletes children last): give it a
    // document of its own before ours goes away.
    m_edit->setDocument(new QTextDocument(m_edit));
}

QString DocumentEditor::projectDirectory() const
{
    return projectFolder(m_state);
}

ZoneRecord& DocumentEditor::zone()
{
    return m_state.currentZoneRecord();
}

void DocumentEditor::setStatusText(int panel, const QString& text)
{
    // Panels outside 0..kEditorPanels-1 are ignored; statusText gives an empty string for them.
    if (panel >= 0 && panel < kEditorPanels)
        m_panels[panel]->setText(text);
}

QString DocumentEditor::statusText(int panel) const
{
    return panel >= 0 && panel < kEditorPanels ? m_panels[panel]->text() : QString();
}

// The wrap width is the editor width less its scroll bar, kept within 1..kMaxPictureSide so that a
// narrow window never lays the document out at zero width.
void DocumentEditor::setEditorWidth(int width)
{
    // The text edit lays its document out again at its own wrap width
    // whenever the layout changes, so it gets the width first.
    const int layoutWidth = std::clamp(width - kEditorScrollBarWidth, 1, kMaxPictureSide);
    m_edit->setLineWrapColumnOrWidth(layoutWidth);
    m_doc.setLayoutWidth(layoutWidth);
}

bool DocumentEditor::isModified() const
{
    return m_doc.document()->isModified();
}

void DocumentEditor::setModified(bool modified)
{
    m_doc.document()->setModified(modified);
}

void DocumentEditor::reportStatus(const Status& status)
{
    // A success shows nothing. A failure without a caption of its own is shown under the generic
    // error caption.
    if (status)
        return;
    m_prompts->showMessage(this, status.message, status.caption.isEmpty() ? tr("错误") : status.caption);
}

QString DocumentEditor::editorCaption()
{
    return tr("图形-文字-表格混合编辑");
}

void DocumentEditor::changeFileName(const QString& fileName, bool isNew)
{
    QString caption = fileName;
    // "(*)" marks a document that has no name to save under yet.
    if (isNew)
        caption += QStringLiteral(" (*)");
    setWindowTitle(caption + QStringLiteral(" - ") + editorCaption());
}

void DocumentEditor::ShowFilename()
{
    // The path is cleared first: the branches below set it again only when the zone's document can
    // be saved back under its name.
    setStatusText(EditorPanelPath, QString());
    m_documentPath.clear();
    const QString name = fileNamePart(zone().zoneFile);
    // A zone without a file name shows the project folder's default document, if one is there, and
    // stays untitled.
    if (name.isEmpty()) {
        m_doc.clear();
        const QString untitled = projectDirectory() + kDefaultDocumentName;
        if (QFileInfo(untitled).isFile()) {
            reportStatus(m_doc.loadFile(untitled));
            setStatusText(EditorPanelPath, untitled);
        }
        m_doc.document()->clearUndoRedoStacks();
        changeFileName(kDefaultDocumentName, true);
        updateFormatControls();
        return;
    }

    m_documentPath = name;
    const QString full = projectDirectory() + name;
    // A name whose file is missing goes to Save, which writes the empty document into the project
    // folder under that name.
    if (!QFileInfo::exists(full)) {
        // A zone that names a document not there yet gets it, empty.
        Save();
    } else if (documentFormatForPath(name) == DocumentFormat::None || !QFileInfo(full).isFile()) {
        // A file this editor cannot read is never overwritten by a save:
        // the first save asks for a new name.
        m_documentPath.clear();
        // The document is emptied, and the editor title then shows it as new.
        m_doc.clear();
        setStatusText(EditorPanelInfo, tr("无法识别的文档类型，保存时请另取文件名"));
    } else {
        reportStatus(m_doc.loadFile(full));
    }
    m_doc.document()->clearUndoRedoStacks();
    setStatusText(EditorPanelPath, full);
    changeFileName(name, m_documentPath.isEmpty());
    // The boxes take the loaded document's spacing and shift before the
    // preview applies "下移" back to it.
    updateFormatControls();
    refreshPreview();
}

void DocumentEditor::refreshPreview()
{
    // The margin box is the source: the document takes its value before it is measured.
    if (m_doc.topMargin() != m_topMargin->value())
        m_doc.setTopMargin(m_topMargin->value());

    const int width = std::max(1, m_doc.documentWidth());
    const int height = m_doc.documentHeight(); // the top margin included
    const int zoneHeight = zone().zoneHeight;
    // Height rounded up to whole zone pages: 70 rows in a 32-row zone give 3 pages and a content
    // height of 96. This is stored in the zone record, where programShape and the page check read
    // it. A zone without height gives 0.
    const int pages = zoneHeight > 0 ? (height + zoneHeight - 1) / zoneHeight : 0;
    const int contentHeight = zoneHeight * pages;
    zone().zoneInfoHeight = contentHeight;

    // Without a content height the preview still gets at least one row.
    QImage image = m_doc.render(width, contentHeight > 0 ? contentHeight : std::max(1, height));
    m_previewWidth = image.width();
    m_previewHeight = image.height();
    // After a save, this image is written as the zone's bitmap before the page lines are drawn
    // onto it, so the bitmap carries no lines.
    if (m_bitmapPending > 0) {
        writeZoneBitmap(image);
        m_bitmapPending = 0;
    }
    drawPageLines(image, zoneHeight);
    m_preview->setImage(image);
    m_preview->setScale(m_previewScale);
}

void DocumentEditor::drawPageLines(QImage& image, int zoneHeight) const
{
    if (zoneHeight <= 0)
        return;
    QPainter painter(&image);
    painter.setPen(kPageLineColour);
    // One line on the last row of each page: a zone height of 16 draws at rows 15, 31 and 47.
    for (int y = zoneHeight - 1; y < image.height(); y += zoneHeight)
        painter.drawLine(0, y, image.width() - 1, y);
}

void DocumentEditor::writeZoneBitmap(const QImage& image)
{
    reportStatus(saveZoneBitmap(m_state, m_state.currentProgram, m_state.currentZone, image));
}

QImage DocumentEditor::previewImage() const
{
    return m_preview->image();
}

void DocumentEditor::zoomPreview(int entry)
{
    // The preview is rendered again before the new scale is applied to it.
    refreshPreview();
    m_previewScale = zoomFactorForEntry(entry);
    m_preview->setScale(m_previewScale);
}

bool DocumentEditor::Save()
{
    setStatusText(EditorPanelInfo, QString());
    setStatusText(EditorPanelPath, QString());
    const QString name = fileNamePart(m_documentPath);
    // With no name, SaveAs asks for one and then comes back here, unless the user picked the RTF
    // filter.
    if (name.isEmpty())
        return SaveAs();
    // A document is always saved into the project folder, wherever it was opened from.
    m_documentPath = projectDirectory() + name;
    m_bitmapPath = zoneBitmapFilePath(m_state, m_state.currentProgram, m_state.currentZone);
    const Status status = m_doc.saveFile(m_documentPath);
    if (!status) {
        reportStatus(status);
        setStatusText(EditorPanelInfo, tr("保存失败"));
        return false;
    }
    // Any positive value makes the next refreshPreview write the zone bitmap; runSave calls it
    // right after a successful save.
    m_bitmapPending = 100;
    // The project is marked changed only when the zone takes a new file name.
    if (zone().zoneFile != name) {
        zone().zoneFile = name;
        m_state.modifiedFlag = 1;
    }
    setModified(false);
    setStatusText(EditorPanelPath, m_documentPath);
    changeFileName(name, false);
    return true;
}

bool DocumentEditor::SaveAs()
{
    setStatusText(EditorPanelInfo, QString());
    setStatusText(EditorPanelPath, QString());
    const std::optional<FileChoice> choice =
        m_prompts->chooseSaveFile(this, projectDirectory(), documentFilters());
    const QString name = choice ? fileNamePart(choice->path) : QString();
    if (name.isEmpty())
        return false;
    m_documentPath = projectDirectory() + name;
    setStatusText(EditorPanelPath, m_documentPath);
    if (choice->filterIndex == 2) {
        // Writing RTF is an export: the document stays marked as changed and
        // the command that asked for the save (new, open, close) stops here.
        const Status status = writeFileAtomically(m_documentPath, m_doc.saveRtf());
        if (!status) {
            m_prompts->showMessage(this, tr("错误"), tr("文件读错误。"));
            return false;
        }
        if (zone().zoneFile != name) {
            zone().zoneFile = name;
            m_state.modifiedFlag = 1;
        }
        changeFileName(name, false);
        m_edit->setFocus();
        return false;
    }
    return Save();
}

bool DocumentEditor::SaveIfNeeded()
{
    if (!isModified())
        return true;
    // Yes saves and passes on the save's result, No discards the changes and lets the caller go
    // on, and Cancel or closing the box stops the caller.
    switch (m_prompts->askYesNoCancel(this, tr("现在保存图文分区修改吗?"), tr("请注意:分区已经修改"))) {
    case QMessageBox::Yes:
        return Save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void DocumentEditor::New()
{
    if (!SaveIfNeeded())
        return;
    m_documentPath.clear();
    m_doc.clear();
    m_doc.document()->clearUndoRedoStacks();
    setModified(false);
    setStatusText(EditorPanelPath, QString());
    changeFileName(kDefaultDocumentName, true);
    updateFormatControls();
}

void DocumentEditor::Open()
{
    setStatusText(EditorPanelPath, QString());
    if (!SaveIfNeeded())
        return;
    const std::optional<FileChoice> choice =
        m_prompts->chooseOpenFile(this, projectDirectory(), documentFilters());
    if (!choice || choice->path.isEmpty())
        return;
    setStatusText(EditorPanelInfo, QString());
    if (!loadByFilter(choice->path, choice->filterIndex))
        return;
    setStatusText(EditorPanelPath, m_documentPath);
    changeFileName(fileNamePart(m_documentPath), false);
    // The opened document belongs to this zone only once it is saved into
    // the project folder: closing asks for that.
    setModified(true);
    updateFormatControls();
    refreshPreview();
}

bool DocumentEditor::loadByFilter(const QString& path, int filterIndex)
{
    QFile file(path);
    // Files over the size limit are refused without being read.
    if (file.size() > kMaxDocumentFileSize || !file.open(QIODevice::ReadOnly)) {
        m_prompts->showMessage(this, tr("无法读取文件 %1").arg(path), tr("错误"));
        return false;
    }
    const QByteArray data = file.readAll();
    // The path is taken before parsing, and true is returned even when parsing fails: the failure
    // is only shown, and Open goes on.
    m_documentPath = path;
    const Status status = filterIndex == 2 ? m_doc.loadRtf(data) : m_doc.loadNative(data);
    m_doc.document()->clearUndoRedoStacks();
    reportStatus(status);
    m_edit->setFocus();
    return true;
}

void DocumentEditor::runSave()
{
    // A successful save sets the bitmap pending, so this refresh writes the zone bitmap.
    if (Save())
        refreshPreview();
}

void DocumentEditor::runOpen()
{
    Open();
}

void DocumentEditor::runNew()
{
    New();
    refreshPreview();
}

void DocumentEditor::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show sets the editor up; later shows keep the document as it is.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // No bitmap is written by the previews of this first show, which only display the loaded
    // document.
    m_bitmapPending = 0;
    const int index = m_fontName->findText(kSongFont);
    if (index >= 0)
        m_fontName->setCurrentIndex(index);
    applyFontFamily(kSongFont);
    ShowFilename();
    refreshPreview();
    updateFormatControls();
    // Cleared last, so the document starts unchanged whatever the loading and font steps above did
    // to it.
    setModified(false);
}

void DocumentEditor::closeEvent(QCloseEvent* event)
{
    // closeAttempted is emitted whether or not the window then closes.
    const bool canClose = SaveIfNeeded();
    emit closeAttempted();
    if (canClose) {
        if (m_findReplace)
            m_findReplace->close();
        event->accept();
    } else {
        event->ignore();
    }
}

FindReplaceDialog* DocumentEditor::findReplaceDialog()
{
    // Made once, on first use, as a child of this window and working on the text edit.
    if (!m_findReplace)
        m_findReplace = new FindReplaceDialog(m_edit, this);
    return m_findReplace;
}

void DocumentEditor::showFindReplace()
{
    FindReplaceDialog* dialog = findReplaceDialog();
    const QString selected = m_edit->textCursor().selectedText();
    // A selection that spans paragraphs is not taken as the search text.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        dialog->setFindText(selected);
    dialog->show();
    dialog->raise();
}

} // namespace dotsign
