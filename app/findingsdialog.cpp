/*
 * Runs the pre-flight check on the project and turns the operator's answer into a go or no-go for
 * a send. confirmPreflight returns true at once when checkProject finds nothing. Otherwise it runs
 * FindingsDialog through the context's dialogs. A double-click ends the dialog with GoToZone and
 * leaves a pointer into the dialog's own copy of the findings, which is handed to the callback
 * while the dialog still lives. Continuing with an error listed asks once more. showFinding moves
 * the main window's selection to the finding's program and zone.
 */
#include "app/findingsdialog.h"

#include "download/contentcheck.h"

#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace dotsign {

namespace {

// Program and zone numbers count from 1. Zero or less means the finding belongs to no single one
// and shows as a dash: zone 0 gives "-", zone 3 gives "3".
QString placeText(int value)
{
    return value > 0 ? QString::number(value) : QStringLiteral("-");
}

} // namespace

FindingsDialog::FindingsDialog(const QList<Finding>& findings, QWidget* parent)
    : QDialog(parent), m_findings(findings)
{
    setObjectName(QStringLiteral("FindingsDialog"));
    setWindowTitle(tr("发送前检查"));
    auto* note = new QLabel(tr("检查节目时发现以下问题（双击一行可转到该分区修改）："), this);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({tr("严重程度"), tr("节目"), tr("分区"), tr("说明")});
    m_list->setRootIsDecorated(false);
    for (int i = 0; i < m_findings.size(); ++i) {
        const Finding& f = m_findings.at(i);
        auto* row = new QTreeWidgetItem(
            m_list, {severityCaption(f.severity), placeText(f.program), placeText(f.zone), f.message});
        // The row keeps its index into m_findings, so the double-click handler finds its finding
        // by index and not by the row's text.
        row->setData(0, Qt::UserRole, i);
        row->setToolTip(3, f.message);
        if (f.severity == Severity::Error)
            row->setForeground(0, QColor(0xc0, 0x20, 0x20));
    }
    m_list->header()->setStretchLastSection(true);
    m_list->resizeColumnToContents(0);
    m_list->setMinimumSize(720, 220);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton(tr("继续"), QDialogButtonBox::AcceptRole);
    QPushButton* back = buttons->addButton(tr("返回"), QDialogButtonBox::RejectRole);
    // With an error listed, Enter must not send past it.
    const bool errors = std::any_of(m_findings.begin(), m_findings.end(),
                                    [](const Finding& f) { return f.severity == Severity::Error; });
    // Exactly one of the two buttons is the default: "back" when any finding is an error,
    // otherwise "next".
    next->setAutoDefault(!errors);
    next->setDefault(!errors);
    back->setAutoDefault(errors);
    back->setDefault(errors);
    auto* v = new QVBoxLayout(this);
    v->addWidget(note);
    v->addWidget(m_list, 1);
    v->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        const int i = row->data(0, Qt::UserRole).toInt();
        // m_chosen points into m_findings, so it is valid only as long as the dialog is.
        if (i < 0 || i >= m_findings.size())
            return;
        m_chosen = &m_findings.at(i);
        done(GoToZone);
    });
}

void showFinding(MainWindow& window, const Finding& finding)
{
    ProjectState& state = window.state();
    // A finding outside programs 1..programCount, including program 0 for the whole project,
    // leaves the selection as it is.
    if (finding.program < 1 || finding.program > state.screen.programCount)
        return;
    // The program is made current before the tree calls, which take only a zone number or nothing.
    state.currentProgram = finding.program;
    if (finding.zone >= 1)
        window.showZoneInTree(finding.zone);
    else
        window.showCurrentProgramInTree();
    window.selectTreeNode(window.tree());
}

bool confirmPreflight(DeviceContext& context, QWidget* parent, const FindingChosen& chosen)
{
    // The check renders a copy of every program as the download will; it
    // changes neither the project nor the planes and writes no files.
    const QList<Finding> findings = checkProject(context.state);
    if (findings.isEmpty())
        return true;
    FindingsDialog dialog(findings, parent);
    const int result = context.dialogs.exec(dialog);
    // GoToZone is tested before Accepted. The chosen finding is read while the dialog is still in
    // scope. The command stops even when no callback was given.
    if (result == FindingsDialog::GoToZone && dialog.chosen()) {
        if (chosen)
            chosen(*dialog.chosen());
        return false;
    }
    // Back, or closing the dialog, stops the command.
    if (result != QDialog::Accepted)
        return false;
    const bool errors = std::any_of(findings.begin(), findings.end(),
                                    [](const Finding& f) { return f.severity == Severity::Error; });
    // Warnings alone pass once the operator continues; errors need this extra Yes.
    return !errors ||
           context.dialogs.question(parent, FindingsDialog::tr("节目中有错误，显示屏可能无法正确显示。\r\n"
                                                               "仍然继续按'Yes',不继续按'NO'."));
}

bool confirmPreflight(DeviceContext& context, MainWindow& window)
{
    return confirmPreflight(context, &window, [&window](const Finding& f) { showFinding(window, f); });
}

bool confirmSendQuestion(DeviceContext& context, QWidget* parent)
{
    // The text is looked up under the DownloadProgress translation context, not this dialog's.
    return context.dialogs.question(
        parent,
        QCoreApplication::translate("DownloadProgress",
                                    "请确定是否发送当前这些节目到显示屏内?\r\n发送按'Yes',不发送按'NO'."));
}

} // namespace dotsign
