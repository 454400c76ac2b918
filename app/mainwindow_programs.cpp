// Adding and deleting programs, and changing a zone's type.

#include "app/dialogs.h"
#include "app/layoutview.h"
#include "app/mainwindow.h"
#include "app/pixelimage.h"
#include "app/programrules.h"
#include "app/templatedialog.h"
#include "app/textpanel.h"
#include "render/ledplanes.h"

#include <QDialog>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace dotsign {

// Index of the default font in the text panel's list: qMax turns any negative lookup result into
// 0, so callers always get a usable non-negative index.
int MainWindow::defaultFontIndex() const
{
    return qMax(0, m_textPanel->fontIndex(QStringLiteral("宋体")));
}

void MainWindow::addProgram()
{
    {
        // The inner block limits this Hold on m_edits to the steps before selectTreeNode, which
        // takes its own Hold.
        const EditArming::Hold adding(m_edits);
        m_preview->setBlack(m_preview->width(), m_preview->height());
        m_state.currentZone = 1;
        // The limit check comes before the template dialog. At kMaxPrograms the operator only gets
        // the message, and no program is created.
        if (m_state.screen.programCount >= kMaxPrograms) {
            m_dialogs.information(
                this,
                tr("对不起%1最多只能%2节目。").arg(m_state.screen.screenName, QString::number(kMaxPrograms)));
        } else if (m_dialogs.exec(*m_templateDialog) == QDialog::Accepted) {
            // A new program always takes the number after the total, so programs stay numbered 1
            // to programTotal.
            createProgram(m_state.programTotal + 1);
        }
        // Reselects zone currentZone of the current program in the tree: zone 1 after the reset
        // above, or the zone createProgram left current.
        m_tree->setFocus();
        showZoneInTree(m_state.currentZone);
    }
    selectTreeNode(this);
}

void MainWindow::createProgram(int n)
{
    // The counters are set first because initNewProgram and addZoneNodes read program n through
    // m_state.
    m_state.programTotal = n;
    m_state.currentProgram = n;
    m_state.screen.programCount = n;
    initNewProgram(m_state, n, m_state.currentTemplate, defaultFontIndex());
    // Selecting the root moves the current item off any other program before the new node exists.
    m_tree->setCurrentItem(rootNode());
    hideLayoutViews();
    sizeLayoutView();
    QTreeWidgetItem* node = addProgramNode(n);
    if (QTreeWidgetItem* last = addZoneNodes(node, n))
        m_tree->setCurrentItem(last);
    // Overrides what addZoneNodes left (its last node's number) with the record's zone count. With
    // a four-zone template, zone 4 becomes current.
    m_state.currentZone = m_state.program(n).zoneCount;
    if (m_planes)
        m_planes->Clear();
    // Level 2 is the one selectZoneNode passes for a zone; selectProgramNode passes 1 and the root
    // 0.
    showSelectionInEditors(2);
}

void MainWindow::deleteProgram()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !node->parent() || node->parent()->parent())
        return; // only a program node can be deleted
    const QString question = tr("请确定是否删除%1?\r\n删除则按'Yes',不则按'NO'.").arg(node->text(0));
    if (!m_dialogs.question(this, question))
        return;
    hideLayoutViews();
    // Deleting the item also removes it and its zone children from the tree.
    delete node;
    m_state.screen.programCount -= 1;
    // renumberTree uses currentProgram as its cut-off, so it must run before currentProgram is
    // reassigned below.
    renumberTree();
    // Takes the old total, so it runs before programTotal drops.
    deleteProgramRecords(m_state.screen, m_state.currentProgram, m_state.programTotal);
    m_state.programTotal -= 1;
    // The last remaining program becomes current. Deleting program 2 of 3 leaves programs 1 and 2,
    // with 2 current.
    m_state.currentProgram = m_state.programTotal;
    // The panels would otherwise keep showing the deleted program while
    // their handlers write into the one now selected.
    if (m_state.programTotal < 1) {
        m_state.currentProgram = 1;
        m_tree->setCurrentItem(rootNode());
    }
    // m_tree is passed as sender, so when a program node is current the program page is brought
    // forward.
    selectTreeNode(m_tree);
}

// Program nodes after the deleted one move up one number; the walk leaves
// the last program node selected.
void MainWindow::renumberTree()
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (!node->parent() || node->parent()->parent())
            continue; // only program nodes carry program numbers
        const int n = node->data(0, kNodeNumberRole).toInt();
        // Nodes with no stored number read as 0 and keep their labels.
        if (n < 1)
            continue;
        // Deleting program 2 of 4 relabels 3 as 2 and 4 as 3; program 1 is untouched.
        if (n > m_state.currentProgram) {
            node->setText(0, programNodeLabel(n - 1));
            node->setData(0, kNodeNumberRole, n - 1);
        }
        m_tree->setCurrentItem(node);
    }
}

void MainWindow::setZoneTypeFromMenu(int type)
{
    // With no programs there is no zone record to change, so the menu does nothing.
    if (m_state.screen.programCount < 1)
        return;
    // Changes the current zone record; showZoneInTree then redraws that zone's icon from the
    // record's new type.
    dotsign::setZoneTypeFromMenu(m_state.currentZoneRecord(), type, defaultFontIndex());
    showZoneInTree(m_state.currentZone);
    selectTreeNode(this);
}

void MainWindow::zoneTypeChosen(int index)
{
    // Radio changes that arrive while m_edits is not armed are ignored.
    if (!m_edits.armed() || m_state.screen.programCount < 1)
        return;
    // The zone node of the current program with the selected zone's number.
    QTreeWidgetItem* selected = m_tree->currentItem();
    // A zone node sits two levels below the root. For a root or program selection, zone stays 0
    // and the loop below changes no node.
    const bool zoneSelected = selected && selected->parent() && selected->parent()->parent();
    const int zone = zoneSelected ? selected->data(0, kNodeNumberRole).toInt() : 0;
    setZoneTypeFromRadio(m_state, index, m_textPanel->memoText());
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (zone >= 1 && node->parent() && node->parent()->parent() &&
            node->parent()->data(0, kNodeNumberRole).toInt() == m_state.currentProgram &&
            node->data(0, kNodeNumberRole).toInt() == zone) {
            m_tree->setCurrentItem(node);
            // The radio index is used directly as the node's image number.
            setNodeImage(node, index);
            break;
        }
    }
    m_tree->setFocus();
    // Redraws the current zone's icon from its stored zone type, after the radio's index was
    // shown.
    showZoneInTree(m_state.currentZone);
    selectTreeNode(this);
}

} // namespace dotsign
