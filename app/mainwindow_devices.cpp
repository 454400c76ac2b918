// The commands that talk to the card: power, pause, clock and timer,
// brightness, flowing border, hardware settings and the display search.

#include "app/borderdialog.h"
#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/discoverydialog.h"
#include "app/hardwaredialog.h"
#include "app/lightdialog.h"
#include "app/mainwindow.h"
#include "app/managerdialog.h"
#include "app/timerdialog.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <algorithm>

namespace dotsign {

namespace {

// What the status bar says after power or pause: the command is known by the
// frame it left in the shared frame buffer.
QString frameOutcome(const FrameBuffer& buffer, uint8_t address, bool ok)
{
    struct Known
    {
        QByteArray frame;
        const char* done;
        const char* failed;
    };
    const Known known[] = {
        {powerFrame(address, 1), QT_TRANSLATE_NOOP("MainWindow", "已开机"),
         QT_TRANSLATE_NOOP("MainWindow", "开机没有成功")},
        {powerFrame(address, 0), QT_TRANSLATE_NOOP("MainWindow", "已关机"),
         QT_TRANSLATE_NOOP("MainWindow", "关机没有成功")},
        {pauseFrame(address, 1), QT_TRANSLATE_NOOP("MainWindow", "已暂停显示"),
         QT_TRANSLATE_NOOP("MainWindow", "暂停显示没有成功")},
        {pauseFrame(address, 0), QT_TRANSLATE_NOOP("MainWindow", "已继续显示"),
         QT_TRANSLATE_NOOP("MainWindow", "继续显示没有成功")},
    };
    for (const Known& k : known)
        if (buffer.bytes(static_cast<int>(k.frame.size())) == k.frame)
            return QCoreApplication::translate("MainWindow", ok ? k.done : k.failed);
    return QString();
}

} // namespace

// A command starts from an empty receive buffer on the project's port and
// keeps the other device commands disabled until it ends, whichever way.
void MainWindow::runOnCard(const std::function<void()>& work)
{
    m_devices.startCommand();
    const DeviceCommandsGuard guard(m_devices.commands);
    work();
}

// Power and pause: one frame, no dialog. The status bar says what happened
// before a box does.
void MainWindow::sendFrame(const std::function<SendResult(SignConnection&)>& send)
{
    runOnCard([this, &send] {
        const Status sent = send(*m_devices.connection).status;
        const uint8_t address = m_devices.connection->controlAddress();
        const QString outcome = frameOutcome(m_devices.link.frameBuffer, address, sent.ok);
        if (!outcome.isEmpty())
            showOutcome(outcome);
        m_devices.report(this, sent);
    });
}

void MainWindow::runTimerDialog()
{
    runOnCard([this] {
        TimerDialog dialog(m_devices, this);
        connect(&dialog, &TimerDialog::outcome, this, &MainWindow::showOutcome);
        m_dialogs.exec(dialog);
    });
}

void MainWindow::runBrightnessDialog()
{
    runOnCard([this] {
        BrightnessDialog dialog(m_devices, this);
        connect(&dialog, &BrightnessDialog::outcome, this, &MainWindow::showOutcome);
        m_dialogs.exec(dialog);
    });
}

void MainWindow::runBorderDialog()
{
    runOnCard([this] { m_dialogs.exec(*m_borderDialog); });
}

// Behind the administrator prompt; afterwards the re-fitted zones are shown.
void MainWindow::configureHardware()
{
    {
        const DeviceCommandsGuard guard(m_devices.commands);
        m_adminPrompt->prepare();
        if (m_dialogs.exec(*m_adminPrompt) != QDialog::Accepted)
            return;
        HardwareDialog dialog(m_devices, this);
        m_dialogs.exec(dialog);
    }
    if (m_state.currentProgram >= 1 && m_state.currentProgram <= m_state.screen.programCount) {
        showZoneInTree(std::clamp(m_state.currentZone, 1, kZoneSlots));
        selectTreeNode(this);
    } else {
        showSelectionInEditors(0);
    }
}

void MainWindow::findSign()
{
    if (isCardClassA(m_state.screen.cardModel)) {
        m_dialogs.information(this, tr("A类卡不支持这个功能，只有B类卡和C类卡支持。"));
        return;
    }
    DiscoveryDialog dialog(m_devices, this);
    m_dialogs.exec(dialog);
}

} // namespace dotsign
