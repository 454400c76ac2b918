/*
 * Exports the project's programs to a chosen USB disk. The list of disks is taken once, when the
 * dialog is built. save checks that the chosen disk is still mounted and locks both buttons. It
 * then runs exportToUsbDisk with an observer that drives the progress bar and the status labels,
 * and finally reports through outcome and a message box. startUsbExport makes program 1 current
 * and runs the preflight check. It then shows the dialog modally under a DeviceCommandsGuard.
 * Afterwards it shows zone 1 in the tree.
 */
#include "app/usbdialog.h"

#include "app/dialogs.h"
#include "app/findingsdialog.h"
#include "app/mainwindow.h"
#include "app/sendestimate.h"
#include "usbdisk/usbexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace dotsign {

UsbExportDialog::UsbExportDialog(DeviceContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_volumes(context.volumes())
{
    setObjectName(QStringLiteral("UsbExportDialog"));
    setWindowTitle(tr("U盘数据保存"));
    auto* group = new QGroupBox(tr("请选择U盘所在的设备"), this);
    m_volume = new QComboBox(group);
    for (const UsbVolume& v : std::as_const(m_volumes))
        m_volume->addItem(v.name == v.rootPath ? v.rootPath
                                               : QStringLiteral("%1 (%2)").arg(v.name, v.rootPath));
    m_noVolume = new QLabel(tr("没有找到U盘。请插好U盘，再重新打开“保存到U盘”。"), group);
    m_noVolume->setObjectName(QStringLiteral("noVolume"));
    m_noVolume->setWordWrap(true);
    m_volume->setVisible(!m_volumes.isEmpty());
    m_noVolume->setVisible(m_volumes.isEmpty());
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_volume);
    groupLayout->addWidget(m_noVolume);
    m_border = new QCheckBox(tr("选择流水边框效果"), this);
    m_save = new QPushButton(tr("保存"), this);
    m_save->setEnabled(!m_volumes.isEmpty());
    m_close = new QPushButton(tr("关闭"), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // Without a disk there is nothing to write, and no progress to show.
    m_bar->setVisible(!m_volumes.isEmpty());
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Nothing is said about progress before an export has started.
    m_program = new QLabel(status);
    m_program->setAlignment(Qt::AlignCenter);
    m_program->setMinimumWidth(160);
    m_percent = new QLabel(status);
    m_percent->setMinimumWidth(50);
    m_third = new QLabel(status);
    status->addWidget(m_program);
    status->addWidget(m_percent);
    status->addWidget(m_third, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_border);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(buttons);
    v->addWidget(m_bar);
    v->addWidget(status);
    connect(m_save, &QPushButton::clicked, this, &UsbExportDialog::save);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void UsbExportDialog::save()
{
    const int i = m_volume->currentIndex();
    // With no disk chosen or no planes, save returns without any message.
    if (i < 0 || i >= m_volumes.size() || !m_context.planes)
        return;
    const UsbVolume volume = m_volumes.at(i);
    // The disk may have been pulled since the list was made: the export must
    // not land on the computer's own disk under the old mount point.
    const QList<UsbVolume> present = m_context.volumes();
    // The disk counts as present only if some currently mounted volume has the same root path. The
    // name is not compared.
    const bool stillMounted = std::any_of(present.begin(), present.end(),
                                          [&](const UsbVolume& v) { return v.rootPath == volume.rootPath; });
    if (!stillMounted) {
        emit outcome(tr("U盘数据没有导入成功：%1 已不在电脑上").arg(volume.name));
        m_context.dialogs.error(
            this, QString(),
            tr("数据没有导入成功。\n%1 已不在电脑上，请插好U盘后重新选择。").arg(volume.name));
        return;
    }
    m_program->clear();
    m_percent->clear();
    m_third->clear();
    m_bar->setValue(0);
    // Closing the dialog in the middle would pull the planes from under the export.
    m_save->setEnabled(false);
    // Both buttons are re-enabled after the export returns, whether it succeeded or failed.
    m_close->setEnabled(false);
    DownloadObserver observer;
    // Each program resets the bar to that program's byte total. The total is clamped to INT_MAX
    // because QProgressBar takes int, so 3,000,000,000 becomes 2,147,483,647.
    observer.programStarted = [this](int n, qint64 total) {
        m_program->setText(tr("正在写入节目%1到U盘").arg(n));
        m_percent->clear();
        m_bar->setRange(0, static_cast<int>(std::clamp<qint64>(total, 0, INT_MAX)));
        m_bar->setValue(0);
    };
    observer.progress = [this](qint64 done, qint64 total) {
        // The value is clamped to the bar's current maximum, which may be the clamped total.
        m_bar->setValue(static_cast<int>(std::clamp<qint64>(done, 0, m_bar->maximum())));
        // For example, 512 of 2048 bytes shows "25%". A zero total skips the division and leaves
        // the percentage unchanged.
        if (total > 0)
            m_percent->setText(QStringLiteral("%1%").arg(done * 100 / total));
        // The export runs inside this call, so the bar is repainted directly instead of waiting
        // for the event loop.
        m_bar->repaint();
    };
    observer.note = [this](const Status& note) { m_context.report(this, note); };
    // writeBack lives until save returns, which keeps its hook valid for the whole export.
    RenderWriteBack writeBack(m_context.state, observer.note);
    observer.rendered = writeBack.hook();
    QElapsedTimer took;
    took.start();
    const Status st =
        exportToUsbDisk(m_context.state, *m_context.planes, m_context.connection->addressedLink(),
                        usbExportPath(volume.rootPath), m_border->isChecked(), observer);
    m_save->setEnabled(true);
    m_close->setEnabled(true);
    // The count shown is the screen's programCount, not a count the export returned.
    if (st)
        emit outcome(tr("已保存%1个节目到U盘%2，用时%3")
                         .arg(m_context.state.screen.programCount)
                         .arg(volume.name, durationText(took.elapsed())));
    else
        emit outcome(tr("U盘数据没有导入成功（用时%1）").arg(durationText(took.elapsed())));
    if (st)
        m_context.dialogs.information(this, tr("数据导入到%1盘。").arg(volume.name));
    else
        m_context.dialogs.error(this, st.caption, st.message);
}

void startUsbExport(DeviceContext& context, MainWindow& window)
{
    ProjectState& state = context.state;
    if (state.screen.programCount > 0) {
        // Program 1 is made current and selected in the tree before the preflight check runs.
        state.currentProgram = 1;
        window.showCurrentProgramInTree();
        window.selectTreeNode(window.tree());
    }
    if (!confirmPreflight(context, window))
        return;
    {
        // The guard covers only the dialog's lifetime. It ends before the tree is moved to zone 1.
        DeviceCommandsGuard guard(context.commands);
        UsbExportDialog dialog(context, &window);
        QObject::connect(&dialog, &UsbExportDialog::outcome, &window, &MainWindow::showOutcome);
        context.dialogs.exec(dialog);
    }
    // After the dialog closes, the tree shows zone 1 whenever there is at least one program.
    if (state.screen.programCount > 0) {
        window.showZoneInTree(1);
        window.selectTreeNode(window.tree());
    }
}

} // namespace dotsign
