// Loading the records into the panels (showSelectionInEditors), the layout views and
// the zone geometry rules.

#include "app/coordinategroup.h"
#include "app/dialogs.h"
#include "app/layoutview.h"
#include "app/mainwindow.h"

#include "app/databindingdialog.h"
#include "app/pixelimage.h"
#include "app/playbackgroup.h"
#include "app/programpage.h"
#include "app/textpanel.h"
#include "project/databinding.h"
#include "project/gbk.h"
#include "project/linksettings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTreeWidget>

namespace dotsign {

namespace {

// Only zone 1 of template 1 gets this colour, in colourZonePanels; zones 1 to 3 of templates 2 to
// 4 are painted black there.
const QColor kSelectedZone(0x19, 0x4f, 0xc8);

} // namespace

// Mode 0 loads only the screen settings, mode 1 also loads the current program and zone into the
// panels, and mode 2 additionally recolours the layout views' zone panels. Any mode of 1 or more
// shows the schedule part of the program page.
void MainWindow::showSelectionInEditors(int mode)
{
    // While this is set, geometryFieldChanged returns at once, so the coordinate values written by
    // loadProgramPart are not taken as edits that rewrite the zone layout.
    geometryLoading = true;
    loadScreenPart();
    const bool validProgram =
        m_state.currentProgram >= 1 && m_state.currentProgram <= m_state.screen.programCount;
    if (mode >= 1 && validProgram)
        loadProgramPart(mode);
    m_programPage->setScheduleVisible(mode >= 1);
    // Without a program there is nothing the editors could write into.
    m_pages->setEnabled(validProgram);
    m_zoneTypeGroup->button(0)->parentWidget()->setEnabled(validProgram);

    // The preview height is zoneInfoHeight unless it is 0. For example, a 64×16 zone with
    // zoneInfoHeight 48 gets a 64×48 preview, and with zoneInfoHeight 0 it gets 64×16.
    if (m_state.currentProgram >= 1 && m_state.currentProgram <= kProgramSlots && m_state.currentZone >= 1 &&
        m_state.currentZone <= kZoneSlots) {
        const ZoneRecord& z = m_state.currentZoneRecord();
        setPreviewSize(z.zoneWidth, z.zoneInfoHeight == 0 ? z.zoneHeight : z.zoneInfoHeight);
    }
    geometryLoading = false;
    // Runs after loadScreenPart has copied the screen's serial port into m_state.serial. A failure
    // only shows its message in the status bar for 5 seconds; loading still finishes.
    const Status st = applyPortSettings(m_state);
    if (!st)
        statusBar()->showMessage(st.message, 5000);
    refreshStatusBar();
}

// Must run before the program part: the views are arranged with m_state.hw.screenWidth and
// screenHeight, which this copy fills from the screen record.
void MainWindow::loadScreenPart()
{
    copyScreenToHardwareSettings(m_state);
    showScreenStatus(m_state, ShowColourType | ShowBaud | ShowLinkType | ShowUnitBoard);
    m_state.serial.portName = m_state.screen.serialPort;
}

void MainWindow::loadProgramPart(int mode)
{
    const ProgramRecord& p = m_state.program(m_state.currentProgram);
    m_state.currentTemplate = p.layoutTemplate;
    const bool zoneValid = m_state.currentZone >= 1 && m_state.currentZone <= kZoneSlots;
    // An out-of-range currentZone falls back to zone 1 only so that z refers to a real record. The
    // zone-specific panels below are still skipped.
    const ZoneRecord& z = p.zone(zoneValid ? m_state.currentZone : 1);
    if (zoneValid && z.zoneType == ZoneText)
        m_textPanel->showFlags(z);
    if (mode == 2)
        colourZonePanels(mode);
    // layoutView returns null for a template number that has no view, and then nothing is
    // arranged.
    if (LayoutView* view = layoutView(m_state.currentTemplate))
        view->arrange(m_state.hw.screenWidth, m_state.hw.screenHeight, sizesFromProgram(p));
    if (zoneValid) {
        if (QAbstractButton* b = m_zoneTypeGroup->button(z.zoneType))
            b->setChecked(true);
        m_coordinates->setValues(z.zoneX, z.zoneY, z.zoneHeight, z.zoneWidth);
        m_playback->load(z);
    }
    m_programPage->load(p, playModeLoading);
}

void MainWindow::colourZonePanels(int mode)
{
    if (mode != 2)
        return;
    // Assumes layoutView returns a view for each of templates 2 to 4.
    for (int t = 2; t <= 4; ++t)
        for (int zone = 1; zone <= 3; ++zone)
            layoutView(t)->setZoneColour(zone, Qt::black);
    if (m_state.currentTemplate == 1 && m_state.currentZone == 1)
        layoutView(1)->setZoneColour(1, kSelectedZone);
}

void MainWindow::hideLayoutViews()
{
    for (LayoutView* v : m_views)
        v->hide();
}

void MainWindow::moveViewsToOrigin()
{
    for (LayoutView* v : m_views)
        v->move(layoutOrigin);
}

// Sizes and shows the view of currentTemplate for currentProgram.
void MainWindow::sizeLayoutView()
{
    if (m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount)
        return;
    if (LayoutView* view = layoutView(m_state.currentTemplate)) {
        view->arrange(m_state.hw.screenWidth, m_state.hw.screenHeight,
                      sizesFromProgram(m_state.program(m_state.currentProgram)));
        showLayoutView(m_state.currentTemplate);
    }
}

// Shows view t alone (t = 0 hides them all) and writes the zone rectangles
// the view shows back into the current program: the zones always tile.
void MainWindow::showLayoutView(int t)
{
    // Every view is hidden unless its number equals t. For t = 0 the null view ends the method
    // right after this loop.
    for (int i = 1; i <= 4; ++i)
        layoutView(i)->setVisible(i == t);
    LayoutView* view = layoutView(t);
    if (!view || m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount)
        return;
    const QSize outer = view->size();
    // Reserves room for the view plus a 30-pixel margin. For example, origin (10,10) and a 200×100
    // view give a minimum area of 240×140.
    m_layoutArea->setMinimumSize(layoutOrigin.x() + outer.width() + 30,
                                 layoutOrigin.y() + outer.height() + 30);
    ProgramRecord& p = m_state.program(m_state.currentProgram);
    // Rectangles are written back only when the shown view is the program's own template, so
    // showing another template never changes the program's zones.
    if (p.layoutTemplate == t)
        writeZoneRects(p, m_state.hw.screenWidth, m_state.hw.screenHeight, view->sizes());
}

// Writes the zone rectangles first, then rearranges the view with the same sizes, so the record
// and the view agree. geometryLoading suppresses field handling meanwhile.
void MainWindow::applySizes(const TemplateSizes& sizes)
{
    geometryLoading = true;
    ProgramRecord& p = m_state.program(m_state.currentProgram);
    writeZoneRects(p, m_state.hw.screenWidth, m_state.hw.screenHeight, sizes);
    if (LayoutView* view = layoutView(p.layoutTemplate))
        view->arrange(m_state.hw.screenWidth, m_state.hw.screenHeight, sizes);
    geometryLoading = false;
}

void MainWindow::geometryFieldChanged(GeometryField field, int value)
{
    if (geometryLoading || m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount)
        return;
    const ProgramRecord& p = m_state.program(m_state.currentProgram);
    const GeometryChange change =
        geometryFieldChange(p.layoutTemplate, m_state.currentZone, field, value, m_state.hw.screenWidth,
                            m_state.hw.screenHeight, sizesFromProgram(p));
    // Restore puts a rejected value back into the field. SizeField refreshes only the current
    // zone's tree node, while SplitterRule moved a shared border and refreshes the whole program's
    // node, since several zones changed.
    switch (change.kind) {
    case GeometryChange::Restore:
        m_coordinates->setField(field, change.restoreValue);
        return;
    case GeometryChange::SizeField:
        applySizes(change.sizes);
        showZoneInTree(m_state.currentZone);
        selectTreeNode(this);
        return;
    case GeometryChange::SplitterRule:
        applySizes(change.sizes);
        showCurrentProgramInTree();
        selectTreeNode(this);
        return;
    }
}

void MainWindow::splitterReleased(int layoutTemplate, int index, int newSize)
{
    if (m_state.currentProgram < 1 || m_state.currentProgram > m_state.screen.programCount ||
        m_state.program(m_state.currentProgram).layoutTemplate != layoutTemplate)
        return;
    TemplateSizes sizes = sizesFromProgram(m_state.program(m_state.currentProgram));
    // Splitter 1 is always the bottom-left width. Any other splitter is the left width in template
    // 3 and the top height in the other templates.
    if (index == 1)
        sizes.bottomLeftWidth = newSize;
    else if (layoutTemplate == 3)
        sizes.leftWidth = newSize;
    else
        sizes.topHeight = newSize;
    // The dragged size is clamped against the screen before it reaches the program record.
    applySizes(clampSizes(layoutTemplate, m_state.hw.screenWidth, m_state.hw.screenHeight, sizes));
    showCurrentProgramInTree();
    selectTreeNode(this);
}

// A press on the single zone of template 1 gives it the whole screen again.
void MainWindow::fillScreenWithSingleZone()
{
    const int w = m_state.hw.screenWidth;
    const int h = m_state.hw.screenHeight;
    // Guards the setValues call below. Its arguments are x, y, height, width, so on a 128×32
    // screen the fields read 0, 0, 32, 128.
    geometryLoading = true;
    m_coordinates->setValues(0, 0, h, w);
    // Always zone 1 of the current program, whatever zone was current before.
    ZoneRecord& z = m_state.zone(m_state.currentProgram, 1);
    z.zoneX = 0;
    z.zoneY = 0;
    z.zoneWidth = w;
    z.zoneHeight = h;
    geometryLoading = false;
    // Zone 1 becomes current before the tree is refreshed, so the selected node matches the
    // rewritten zone.
    m_state.currentZone = 1;
    showZoneInTree(1);
    selectTreeNode(this);
}

// "打开": a text file's lines replace the memo's text. UTF-8 files are
// read as such; anything else in the system's code page (GBK).
void MainWindow::openTextFile()
{
    const QString path =
        m_dialogs.openFileName(this, m_state.projectDir, QStringLiteral("VeRozAradezu Format Files (*.txt)"));
    // An empty path means the file dialog was cancelled, and the memo keeps its text.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_dialogs.error(this, QString(), tr("文件读错误。"));
        return;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // A single invalid UTF-8 sequence anywhere makes the whole file be decoded again with fromGbk.
    if (utf8.hasError())
        text = fromGbk(bytes);
    m_textPanel->setText(text);
}

void MainWindow::openDataBinding()
{
    const int program = m_state.currentProgram;
    const int slot = m_state.currentZone;
    // Binding applies only to a text zone of an existing program; otherwise no dialog opens.
    if (program < 1 || program > m_state.screen.programCount ||
        m_state.currentZoneRecord().zoneType != ZoneText)
        return;
    DataBindingDialog dialog(m_state, m_state.currentZoneRecord(), this);
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return;
    // On failure the error box is shown, and webEditable and the modified flag keep their old
    // values.
    if (const Status bound = bindZone(m_state, program, slot, dialog.binding()); !bound) {
        m_dialogs.error(this, bound.caption, bound.message);
        return;
    }
    m_state.currentZoneRecord().webEditable = dialog.webEditable();
    m_state.modifiedFlag = 100;
    // The whole preview, its picture saved, so the screen's preview shows
    // the bound text at once.
    previewCurrentZone();
}

} // namespace dotsign
