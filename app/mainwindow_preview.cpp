// The zoomed zone preview, the layout view's thumbnails and the zoom commands.

#include "app/clockpanel.h"
#include "app/dialogs.h"
#include "app/layoutview.h"
#include "app/mainwindow.h"

#include "app/pixelimage.h"
#include "app/textpanel.h"
#include "app/zonepreview.h"
#include "project/databinding.h"
#include "project/gbk.h"
#include "project/zonefiles.h"
#include "render/ledplanes.h"
#include "render/richdocument.h"
#include "render/zonerender.h"

#include "editor/openeditor.h"
#include "editor/tablesizedialog.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QStatusBar>

namespace dotsign {

QString MainWindow::currentZoneBitmapPath() const
{
    return dotsign::zoneBitmapFilePath(m_state, m_state.currentProgram, m_state.currentZone);
}

void MainWindow::setPreviewSize(int width, int height)
{
    m_preview->setDisplaySize(width, height);
}

// The preview of the current zone, whatever its type.
void MainWindow::previewCurrentZone()
{
    if (m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount)
        return;
    m_state.statusPanels[PanelZoneFile].clear();
    ZoneRecord& z = m_state.currentZoneRecord();
    if (z.zoneFile.isEmpty()) {
        m_textPanel->setText(QString());
        m_preview->setBlack(m_preview->width(), m_preview->height());
        saveZoneBitmap(m_preview->image());
    } else {
        currentZoneFile = fileNamePart(z.zoneFile);
        const QString path = projectFolder(m_state) + currentZoneFile;
        if (z.zoneType == ZoneClock) {
            renderCurrentZone();
        } else if (z.zoneType == ZoneText) {
            if (currentZoneFile.endsWith(QStringLiteral(".txt"))) {
                m_textPanel->setText(z.zoneText);
                m_state.statusPanels[PanelZoneFile] = path;
            } else {
                m_textPanel->setText(QString());
            }
            refreshPreview();
        } else if (QFileInfo::exists(path)) {
            m_state.statusPanels[PanelZoneFile] = path;
            previewDocumentZone();
        } else {
            editDocumentZone();
        }
    }
    refreshStatusBar();
    refreshThumbnails();
}

// refreshPreview: the text preview of the current zone.
void MainWindow::refreshPreview()
{
    const EditArming::Hold filling(m_edits);
    const ZoneRecord& z = m_state.currentZoneRecord();
    m_textPanel->setText(z.zoneText);
    m_textPanel->showFontChoice(z);
    m_textPanel->showColour(z.zoneColour);
    renderCurrentZone();
    saveZoneBitmap(m_preview->image());
    drawPageMarks();
}

// previewDocumentZone: the rich document preview; a zone lower than 16 rows is raised to 16.
void MainWindow::previewDocumentZone()
{
    ZoneRecord& z = m_state.currentZoneRecord();
    if (z.zoneHeight < 16)
        z.zoneHeight = 16;
    renderCurrentZone();
    saveZoneBitmap(m_preview->image());
    drawPageMarks();
}

// "进入编辑": the document editor for the current zone; its preview
// follows when the editor is closed.
void MainWindow::editDocumentZone()
{
    if (m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount)
        return;
    const ZoneRecord& z = m_state.currentZoneRecord();
    m_clockPanel->zoneRect = QRect(z.zoneX, z.zoneY, z.zoneWidth, z.zoneHeight);
    // One insert-table dialog for the whole run (made when the window is
    // assembled), so its boxes keep their values from one editor to the next.
    auto* tables = findChild<TableSizeDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tables)
        tables = new TableSizeDialog(this);
    QPointer<MainWindow> self(this);
    openDocumentEditor(m_state, tables, this, [self] {
        if (self)
            self->previewCurrentZone();
    });
}

void MainWindow::renderCurrentZone()
{
    const ZonePreviewImage preview = renderZonePreview(m_state, m_state.currentProgram, m_state.currentZone);
    if (!preview.error.isEmpty())
        m_dialogs.error(this, preview.errorCaption, preview.error);
    if (m_state.currentZoneRecord().zoneType == ZoneText) {
        m_textPanel->showUnsupported(preview.unsupported);
        m_textPanel->showTextTooLong(preview.truncated);
        const ZoneRecord& zone = m_state.currentZoneRecord();
        if (zone.binding.isBound()) {
            const BoundText now = resolveBoundText(m_state, zone);
            m_textPanel->showBinding(zone.binding.file, now.ok ? now.text : now.error, now.ok);
        } else {
            m_textPanel->showBinding(QString(), QString(), true);
        }
        followBoundDataFile(zone);
    }
    showZoneImage(preview);
    if (m_state.currentZoneRecord().zoneType == ZoneClock)
        saveZoneBitmap(preview.image);
}

namespace {

QString fileStamp(const QString& path)
{
    const QFileInfo info(path);
    return path + QLatin1Char('|') + QString::number(info.exists() ? info.size() : -1) + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

void MainWindow::followBoundDataFile(const ZoneRecord& zone)
{
    QStringList wanted;
    m_boundDataSeen.clear();
    if (zone.binding.isBound()) {
        const QString file = QFileInfo(dataFilePath(m_state, zone.binding)).absoluteFilePath();
        m_boundDataSeen = fileStamp(file);
        // The folder too: a script that replaces the file by a rename ends a
        // watch on the file itself.
        wanted << QFileInfo(file).absolutePath();
        if (QFileInfo::exists(file))
            wanted << file;
    }
    const QStringList watched = m_boundData.files() + m_boundData.directories();
    if (QSet<QString>(wanted.begin(), wanted.end()) == QSet<QString>(watched.begin(), watched.end()))
        return;
    if (!watched.isEmpty())
        m_boundData.removePaths(watched);
    if (!wanted.isEmpty())
        m_boundData.addPaths(wanted);
}

void MainWindow::boundDataFileChanged()
{
    if (m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount)
        return;
    const ZoneRecord& zone = m_state.currentZoneRecord();
    if (zone.zoneType != ZoneText || !zone.binding.isBound())
        return;
    // Other files of the folder change too (the project's own saves).
    if (fileStamp(QFileInfo(dataFilePath(m_state, zone.binding)).absoluteFilePath()) == m_boundDataSeen)
        return;
    // The zone's own text in the panel stays as the operator left it.
    renderCurrentZone();
    saveZoneBitmap(m_preview->image());
    drawPageMarks();
    refreshThumbnails();
}

void MainWindow::showZoneImage(const ZonePreviewImage& preview)
{
    previewWidth = preview.previewWidth;
    previewHeight = preview.previewHeight;
    m_preview->setImage(preview.image);
    m_preview->setDisplaySize(preview.image.width(), preview.image.height());
    m_preview->setVisible(!preview.stripMode);
    m_previewStrip->setVisible(preview.stripMode);
    if (preview.stripMode) {
        m_previewStrip->setImage(preview.strip);
        m_previewStrip->setDisplaySize(preview.strip.width(), preview.strip.height());
    }
}

void MainWindow::saveZoneBitmap(const QImage& image)
{
    zoneBitmapPath = currentZoneBitmapPath();
    if (image.isNull())
        return;
    const Status st = dotsign::saveZoneBitmap(m_state, m_state.currentProgram, m_state.currentZone, image);
    if (!st)
        statusBar()->showMessage(st.message, 5000);
}

// Blue page marks on the preview only (the saved bitmap has none).
void MainWindow::drawPageMarks()
{
    const ZoneRecord& z = m_state.currentZoneRecord();
    if (z.zoneHeight < 1)
        return;
    QImage pages = m_preview->image();
    if (pages.isNull())
        return;
    const int count = pages.height() / z.zoneHeight;
    {
        QPainter p(&pages);
        p.setPen(QColor(0, 0, 255));
        for (int k = 1; k <= count; ++k)
            p.drawLine(0, k * z.zoneHeight - 1, pages.width() - 1, k * z.zoneHeight - 1);
    }
    m_preview->setImage(pages);
    if (m_previewStrip->isVisibleTo(m_previewStrip->parentWidget()) && z.zoneWidth > 0) {
        QImage strip = m_previewStrip->image();
        QPainter p(&strip);
        p.setPen(QColor(0, 0, 255));
        for (int k = 1; k <= count; ++k)
            p.drawLine(k * z.zoneWidth - 1, 0, k * z.zoneWidth - 1, strip.height() - 1);
        p.end();
        m_previewStrip->setImage(strip);
    }
}

// After a zone was rendered only that zone shows content in the layout view;
// the other zone images of templates 2 to 4 are blacked.
void MainWindow::refreshThumbnails()
{
    if (m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount)
        return;
    const int t = m_state.program(m_state.currentProgram).layoutTemplate;
    LayoutView* view = layoutView(t);
    if (!view)
        return;
    for (int zone = 1; zone <= view->zoneCount(); ++zone) {
        if (t == 1 || zone == m_state.currentZone)
            continue;
        PixelImage* image = view->zoneImage(zone);
        image->setBlack(image->width(), image->height());
    }
    loadThumbnail(m_state.currentZone);
}

void MainWindow::loadThumbnail(int zone)
{
    LayoutView* view = layoutView(m_state.program(m_state.currentProgram).layoutTemplate);
    if (!view || !view->zoneImage(zone))
        return;
    // The picture the zone's last drawing wrote; a file damaged or replaced
    // by one larger than any drawing makes is not decoded.
    QImageReader reader(dotsign::zoneBitmapFilePath(m_state, m_state.currentProgram, zone));
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide)
        image = reader.read();
    view->zoneImage(zone)->setImage(image);
}

void MainWindow::zoom(int factor)
{
    PixelImage* target = m_preview->isVisibleTo(m_preview->parentWidget()) ? m_preview : m_previewStrip;
    target->setDisplaySize(previewWidth * factor, previewHeight * factor);
}

void MainWindow::textChanged()
{
    renderCurrentZone();
    m_textPanel->showFontChoice(m_state.currentZoneRecord());
    saveZoneBitmap(m_preview->image());
    drawPageMarks();
    refreshThumbnails();
}

void MainWindow::stayChanged()
{
    if (!m_edits.armed() || m_state.currentZoneRecord().zoneType != ZoneText)
        return;
    // A new pause can switch strip mode on or off; it is no edit of the text.
    m_textPanel->storeText();
}

void MainWindow::clockDrawn(const QImage& image)
{
    previewWidth = image.width();
    previewHeight = image.height();
    m_preview->setImage(image);
    m_preview->setDisplaySize(image.width(), image.height());
    m_preview->show();
    m_previewStrip->hide();
    ZoneRecord& z = m_state.currentZoneRecord();
    if (m_planes) {
        const CopyResult copied =
            CopyZoneToPlanes(*m_planes, image, z, m_state.hw.screenWidth, m_state.hw.screenHeight,
                             m_state.hw.colourThreshold, LedPlanes::kUsedRows, true);
        if (!copied.message.isEmpty())
            m_dialogs.error(this, copied.caption, copied.message);
    }
    saveZoneBitmap(image);
    z.zoneFile = zoneBitmapPath;
    z.zoneInfoHeight = image.height();
    refreshThumbnails();
}

} // namespace dotsign
