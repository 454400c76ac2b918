// The project tree and the selection handler through which every change of
// selection goes.

#include "app/clockpanel.h"
#include "app/coordinategroup.h"
#include "app/icons.h"
#include "app/layoutview.h"
#include "app/mainwindow.h"
#include "app/playbackgroup.h"
#include "app/programpage.h"
#include "app/programrules.h"
#include "app/textpanel.h"
#include "project/zonefiles.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace dotsign {

namespace {

// A second data role on column 0, beside kNodeNumberRole, that keeps the image number the icon was
// made from.
constexpr int kImageRole = Qt::UserRole + 1;

bool isProgramNode(const QTreeWidgetItem* node)
{
    // The tree has three levels: the root (screen), the programs under it, and their zones.
    return node->parent() && !node->parent()->parent();
}

bool isZoneNode(const QTreeWidgetItem* node)
{
    return node->parent() && node->parent()->parent();
}

// The screen index, program number or zone number the node stands for.
int nodeNumber(const QTreeWidgetItem* node)
{
    return node->data(0, kNodeNumberRole).toInt();
}

} // namespace

void MainWindow::setNodeImage(QTreeWidgetItem* node, int image)
{
    node->setIcon(0, nodeIcon(image));
    node->setData(0, kImageRole, image);
}

QString MainWindow::nodeToolTip(const QTreeWidgetItem* node) const
{
    // Only zone nodes whose label ends in '*' get this tooltip. Any other node, or a null one,
    // gets an empty string.
    if (!node || !isZoneNode(node) || !node->text(0).endsWith(QLatin1Char('*')))
        return QString();
    return tr("“*”表示节目的最后一个分区：节目发送的帧数由它的页数决定。");
}

QTreeWidgetItem* MainWindow::rootNode() const
{
    // The first top-level item serves as the root. The result is null for an empty tree, which
    // buildTree checks for.
    return m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* MainWindow::addProgramNode(int n)
{
    // Parenting the item to the root appends it as the root's last child.
    auto* node = new QTreeWidgetItem(rootNode(), {programNodeLabel(n)});
    node->setData(0, kNodeNumberRole, n);
    setNodeImage(node, ImageProgram);
    rootNode()->setExpanded(true);
    return node;
}

// Adds the zone nodes of program n under its node and returns the last one.
QTreeWidgetItem* MainWindow::addZoneNodes(QTreeWidgetItem* programNode, int n)
{
    const ProgramRecord& p = m_state.program(n);
    // A program without a template (below 1) gets no zone nodes. Callers then keep their current
    // selection.
    if (p.layoutTemplate < 1)
        return nullptr;
    // The number of nodes comes from the template, not from the record's zoneCount.
    const int count = zoneCountForTemplate(p.layoutTemplate);
    QTreeWidgetItem* last = nullptr;
    for (int z = 1; z <= count; ++z) {
        last = new QTreeWidgetItem(programNode, {zoneLabel(z, count)});
        last->setData(0, kNodeNumberRole, z);
        setNodeImage(last, p.zone(z).zoneType);
        // When the loop ends, currentZone equals count.
        m_state.currentZone = z;
    }
    programNode->setExpanded(true);
    return last;
}

void MainWindow::buildTree()
{
    if (!rootNode())
        return;
    // currentProgram and currentTemplate end on the last program. The last program that has zones
    // gets its last zone node selected.
    for (int n = 1; n <= m_state.screen.programCount; ++n) {
        QTreeWidgetItem* node = addProgramNode(n);
        m_state.currentProgram = n;
        m_state.currentTemplate = m_state.program(n).layoutTemplate;
        if (QTreeWidgetItem* last = addZoneNodes(node, n))
            m_tree->setCurrentItem(last);
    }
}

void MainWindow::showCurrentProgramInTree()
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (isProgramNode(*it) && nodeNumber(*it) == m_state.currentProgram) {
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

void MainWindow::showZoneInTree(int zone)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        // When no node matches, the selection is left as it was.
        if (isZoneNode(node) && nodeNumber(node->parent()) == m_state.currentProgram &&
            nodeNumber(node) == zone) {
            m_tree->setCurrentItem(node);
            // The icon is refreshed only for zone numbers within 1 to kZoneSlots, the range the
            // record is read for.
            if (zone >= 1 && zone <= kZoneSlots)
                setNodeImage(node, m_state.program(m_state.currentProgram).zone(zone).zoneType);
            return;
        }
    }
}

void MainWindow::selectTreeNode(QObject* sender)
{
    // Every selection change passes here. The Hold covers the whole method. Delete stays disabled
    // unless a valid program node turns it back on.
    const EditArming::Hold selecting(m_edits);
    moveViewsToOrigin();
    setDeleteEnabled(false);
    QTreeWidgetItem* node = m_tree->currentItem();
    if (m_tree->topLevelItemCount() == 0 || !node)
        return;
    // The root shows level 0 in the editors and previews the current zone, then skips the editor
    // switch below.
    if (!node->parent()) {
        showSelectionInEditors(0);
        previewCurrentZone();
        return;
    }
    if (isProgramNode(node)) {
        selectProgramNode(node, sender);
    } else {
        selectZoneNode(node, node->parent());
        previewCurrentZone();
    }
    m_tree->setFocus();
    // After a program selection, this is the zone previewProgramZones made current last.
    const int type = m_state.currentZoneRecord().zoneType;
    // A clock zone's panel is reloaded before it is shown.
    if (type == ZoneClock)
        m_clockPanel->loadClockZone();
    showEditorForZone(type);
}

void MainWindow::selectProgramNode(QTreeWidgetItem* node, QObject* sender)
{
    // Only the tree widget as sender brings the program page forward; other callers leave the page
    // as it is.
    if (sender == m_tree)
        m_pages->setCurrentWidget(m_programPage);
    m_programPage->setScheduleCaption(tr("%1属性信息").arg(node->text(0)));
    const int n = nodeNumber(node);
    // An out-of-range number still sets the caption, but the state and the Delete button are left
    // unchanged.
    if (n < 1 || n > m_state.screen.programCount)
        return;
    m_state.currentScreen = nodeNumber(node->parent());
    m_state.currentProgram = n;
    showSelectionInEditors(1);
    previewProgramZones();
    setDeleteEnabled(true);
    m_programPage->setScheduleVisible(true);
    showLayoutView(0);
    showLayoutView(m_state.currentTemplate);
}

// Renders every zone of the current program and shows it in the layout view;
// the last zone stays current.
void MainWindow::previewProgramZones()
{
    const ProgramRecord& p = m_state.program(m_state.currentProgram);
    for (int z = 1; z <= p.zoneCount && z <= kZoneSlots; ++z) {
        m_state.currentZone = z;
        const ZoneRecord& zone = p.zone(z);
        // A zone without a file is skipped but still becomes current, so currentZone ends at the
        // last slot visited.
        if (zone.zoneFile.isEmpty())
            continue;
        // currentZoneFile keeps only the file-name part, which is joined to the project folder for
        // the existence check.
        currentZoneFile = fileNamePart(zone.zoneFile);
        const bool exists = QFileInfo::exists(projectFolder(m_state) + currentZoneFile);
        // Clock zones render even when their file is missing. Text and document zones need the
        // file.
        if (zone.zoneType == ZoneClock) {
            renderCurrentZone();
        } else if (zone.zoneType == ZoneText && exists) {
            // The text panel gets the stored text only for .txt files; any other file gets an
            // empty text.
            m_textPanel->setText(currentZoneFile.endsWith(QStringLiteral(".txt")) ? zone.zoneText
                                                                                  : QString());
            refreshPreview();
        } else if (zone.zoneType == ZoneDocument && exists) {
            previewDocumentZone();
        }
        // Each zone that has a file gets its thumbnail loaded, whatever its type.
        loadThumbnail(z);
    }
}

void MainWindow::selectZoneNode(QTreeWidgetItem* node, QTreeWidgetItem* programNode)
{
    m_pages->setCurrentWidget(m_zonePage);
    //: The playback group's title: a program's tree label, then its zone's, e.g. "节目1分区2*".
    m_playback->setTitle(tr("%1%2").arg(programNode->text(0), node->text(0)));
    const int n = nodeNumber(programNode);
    const int z = nodeNumber(node);
    // Numbers out of range leave the state untouched after the page and title have already
    // changed.
    if (n < 1 || n > m_state.screen.programCount || z < 1 || z > kZoneSlots)
        return;
    m_state.currentScreen = nodeNumber(programNode->parent());
    m_state.currentProgram = n;
    m_state.currentZone = z;
    const ZoneRecord& zone = m_state.currentZoneRecord();
    // The template comes from the zone's own program record, so the layout view matches that
    // program.
    m_state.currentTemplate = m_state.program(n).layoutTemplate;
    setNodeImage(node, zone.zoneType);
    showSelectionInEditors(2);
    showLayoutView(0);
    showLayoutView(m_state.currentTemplate);
    showEditorForZone(zone.zoneType);
    if (zone.zoneType == ZoneClock)
        renderCurrentZone();
    colourZonePanels(2);
    // geometryLoading is true only while setValues fills the fields. Note that setValues takes the
    // height before the width.
    geometryLoading = true;
    m_coordinates->setValues(zone.zoneX, zone.zoneY, zone.zoneHeight, zone.zoneWidth);
    geometryLoading = false;
}

void MainWindow::showEditorForZone(int type)
{
    switch (type) {
    case ZoneClock:
        m_editors->setCurrentWidget(m_clockPanel);
        break;
    case ZoneDocument:
        m_editors->setCurrentWidget(m_docPanel);
        break;
    // Text zones, and any type not named above, use the text panel.
    default:
        m_editors->setCurrentWidget(m_textPanel);
        break;
    }
}

void MainWindow::treeDoubleClicked()
{
    // A double-click opens the document editor only when the current zone is a document zone.
    if (m_state.currentZoneRecord().zoneType == ZoneDocument)
        editDocumentZone();
}

void MainWindow::zoneImagePressed(int zone)
{
    if (m_state.screen.programCount < 1)
        return;
    // A program on template 1 fills the screen with its single zone instead of selecting a zone.
    if (m_state.program(m_state.currentProgram).layoutTemplate == 1) {
        fillScreenWithSingleZone();
        return;
    }
    m_state.currentZone = zone;
    showZoneInTree(zone);
    selectTreeNode(this);
}

} // namespace dotsign
