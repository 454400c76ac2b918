/*
 * Connects each named main-window action to its handler and ties the device actions' enabled state
 * to the shared DeviceCommands. wireDeviceCommands creates the border dialog, password prompt and
 * both progress windows once, parented to the window, and hands them to the lambdas that use them.
 * Wiring wraps each device command so that a DeviceCommandsGuard is held from before its dialog or
 * frame until the handler returns. bindDeviceActions runs last and covers only the names in
 * kDeviceActions, so the project and save commands stay outside the shared enabled state.
 */
#include "app/devicewiring.h"

#include "app/borderdialog.h"
#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/discoverydialog.h"
#include "app/downloaddialog.h"
#include "app/hardwaredialog.h"
#include "app/lightdialog.h"
#include "app/mainwindow.h"
#include "app/managerdialog.h"
#include "app/projectcommands.h"
#include "app/timerdialog.h"
#include "app/usbdialog.h"
#include "link/frames.h"
#include "link/senders.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>

namespace dotsign {

namespace {

// The device commands that disableAll disables; the menu's own "暂停显示" and
// "继续显示" are not among them.
const char* const kDeviceActions[] = {"T_Hardware", "T_Border",    "T_Brightness", "T_Timer",      "T_Send",
                                      "T_Usb",      "T_Calibrate", "T_PowerOn",    "T_PowerOff",   "T_Pause",
                                      "T_Resume",   "T_Find",      "N_Hardware",   "N_Brightness", "N_Timer",
                                      "N_Send",     "N_Calibrate", "N_PowerOn",    "N_PowerOff"};

// Holds only references to the window and the context, so the lambdas below capture it by value as
// a cheap copy; it must not outlive either of them.
class Wiring
{
public:
    Wiring(MainWindow& window, DeviceContext& context) : m_window(window), m_context(context) {}

    // Names the window has no action for are skipped, so one list can name both the N_ and the T_
    // variant even where only one of them exists.
    void on(std::initializer_list<const char*> names, const std::function<void()>& handler) const
    {
        for (const char* name : names) {
            QAction* a = m_window.action(QLatin1String(name));
            if (!a)
                continue;
            // The window is the connection's context object, so the connection ends when the
            // window is destroyed.
            QObject::connect(a, &QAction::triggered, &m_window, handler);
            m_window.releaseCommand(a);
        }
    }

    // Power and pause: one frame, no dialog.
    void sendFrame(const std::function<Status(Exchange&)>& send) const
    {
        // The guard is declared after startCommand and lives until the function returns, so it
        // still holds while report shows its box.
        m_context.startCommand(ReplyToTarget);
        DeviceCommandsGuard guard(m_context.commands);
        m_context.report(&m_window, send(*m_context.exchange));
    }

    // Dialog must be constructible from a DeviceContext and a parent widget; a new one is built
    // for every run, unlike the border dialog, which is created once and reused.
    template <typename Dialog> void runDialog() const
    {
        m_context.startCommand(ReplyToTarget);
        DeviceCommandsGuard guard(m_context.commands);
        Dialog dialog(m_context, &m_window);
        m_context.dialogs.exec(dialog);
    }

    void runBorder(BorderDialog& dialog) const
    {
        m_context.startCommand(ReplyToTarget);
        DeviceCommandsGuard guard(m_context.commands);
        m_context.dialogs.exec(dialog);
    }

    // The inner block ends the guard before the window re-shows the project. If the password
    // prompt is not accepted the function returns inside the block and the refresh below is
    // skipped.
    void runHardware(AdminPasswordDialog& prompt) const
    {
        {
            DeviceCommandsGuard guard(m_context.commands);
            prompt.prepare();
            if (m_context.dialogs.exec(prompt) != QDialog::Accepted)
                return;
            HardwareDialog dialog(m_context, &m_window);
            m_context.dialogs.exec(dialog);
        }
        // The screen may have changed size: show the re-fitted zones.
        ProjectState& state = m_context.state;
        // A current program within 1..programCount gets its zone shown again, with currentZone
        // clamped into 1..kZoneSlots, so a currentZone of 0 shows zone 1; any other current
        // program reloads the screen view instead.
        if (state.currentProgram >= 1 && state.currentProgram <= state.cur().programCount) {
            m_window.showZoneInTree(std::clamp(state.currentZone, 1, kZoneSlots));
            m_window.OBJECT_TREEMouseDown(&m_window);
        } else {
            m_window.Loadtoscreen(0);
        }
    }

    void runDiscovery() const
    {
        if (isCardClassA(m_context.state.cur().cardModel)) {
            m_context.dialogs.information(
                &m_window,
                QCoreApplication::translate("DeviceWiring", "A类卡不支持这个功能，只有B类卡和C类卡支持。"));
            return;
        }
        DiscoveryDialog dialog(m_context, &m_window);
        m_context.dialogs.exec(dialog);
    }

private:
    MainWindow& m_window;
    DeviceContext& m_context;
};

// Shows the status panels and the port the commands changed, in the main
// window's own status bar widgets.
void showStatusPanels(MainWindow& window, const ProjectState& state)
{
    // Panel i goes to the label named statusPanel<i>; the port panel is skipped because the port
    // is shown in the Combo1 box. An empty text hides its label instead of leaving a blank slot.
    for (int i = 0; i < kStatusPanels; ++i) {
        if (i == PanelPort)
            continue;
        auto* label = window.findChild<QLabel*>(QStringLiteral("statusPanel%1").arg(i));
        if (!label)
            continue;
        const QString& text = state.statusPanels[static_cast<size_t>(i)];
        label->setText(text);
        label->setVisible(!text.isEmpty());
    }
    auto* ports = window.findChild<QComboBox*>(QStringLiteral("Combo1"));
    const QString& port = state.cur().serialPort;
    // Nothing changes when the box is missing, the port is empty or the box already shows it.
    if (!ports || port.isEmpty() || ports->currentText() == port)
        return;
    // Signals are blocked so that selecting the port here emits none of the box's change signals.
    const QSignalBlocker quiet(ports);
    // A port the list does not hold yet is inserted at the top so that setCurrentText can select
    // it.
    if (ports->findText(port) < 0)
        ports->insertItem(0, port);
    ports->setCurrentText(port);
}

void bindDeviceActions(MainWindow& window, DeviceContext& context)
{
    for (const char* name : kDeviceActions) {
        QAction* a = window.action(QLatin1String(name));
        if (!a)
            continue;
        // The current state is copied first because enabledChanged reports only later changes;
        // from then on the connection keeps the action in step, and it ends when the action is
        // destroyed.
        a->setEnabled(context.commands.isEnabled());
        QObject::connect(&context.commands, &DeviceCommands::enabledChanged, a, &QAction::setEnabled);
    }
}

} // namespace

void wireDeviceCommands(MainWindow& window, DeviceContext& context)
{
    context.weekdayNames = window.WeekdayNames;
    // A refreshStatus that is already set is kept; otherwise it shows this window's panels.
    if (!context.refreshStatus)
        context.refreshStatus = [&window, &context] { showStatusPanels(window, context.state); };
    // These four windows are children of the main window, which deletes them; each is shared by
    // every run of its command.
    auto* border = new BorderDialog(context, &window);
    auto* prompt = new AdminPasswordDialog(context, &window);
    auto* download = new DownloadProgress(&window);
    auto* saving = new SaveProgress(&window);
    const Wiring w(window, context);

    w.on({"N_New", "T_New"}, [&window] { newProject(window); });
    w.on({"N_Open", "T_Open"}, [&window, &context] { openProject(window, context); });
    w.on({"N_SaveAs", "T_SaveAs"}, [&window, &context] { saveProjectAs(window, context); });
    // Every connection from the save actions to the window itself is removed, so that only the
    // progress-showing save below runs.
    for (const char* name : {"N_Save", "T_Save"}) {
        if (QAction* a = window.action(QLatin1String(name)))
            QObject::disconnect(a, &QAction::triggered, &window, nullptr);
    }
    w.on({"N_Save"}, [&window, saving] { saveWithProgress(window, *saving, false); });
    w.on({"T_Save"}, [&window, saving] { saveWithProgress(window, *saving, true); });

    w.on({"N_PowerOn", "T_PowerOn"}, [w] { w.sendFrame([](Exchange& ex) { return SendPower(ex, 1); }); });
    w.on({"N_PowerOff", "T_PowerOff"}, [w] { w.sendFrame([](Exchange& ex) { return SendPower(ex, 0); }); });
    w.on({"N_Pause", "T_Pause"}, [w] { w.sendFrame([](Exchange& ex) { return SendPAUSE(ex, 1); }); });
    w.on({"N_Resume", "T_Resume"}, [w] { w.sendFrame([](Exchange& ex) { return SendPAUSE(ex, 0); }); });
    // Calibration and timer commands open the same TimerDialog.
    w.on({"T_Calibrate", "T_Timer", "N_Timer", "N_Calibrate"}, [w] { w.runDialog<TimerDialog>(); });
    w.on({"T_Brightness", "N_Brightness"}, [w] { w.runDialog<BrightnessDialog>(); });
    w.on({"T_Border"}, [w, border] { w.runBorder(*border); });
    w.on({"T_Hardware", "N_Hardware"}, [w, prompt] { w.runHardware(*prompt); });
    w.on({"T_Find"}, [w] { w.runDiscovery(); });
    w.on({"T_Send", "N_Send"}, [&window, &context, download] { startDownload(context, window, *download); });
    w.on({"T_Usb"}, [&window, &context] { startUsbExport(context, window); });
    // Comes after all handlers are connected, so each device action starts with the shared state.
    bindDeviceActions(window, context);
}

} // namespace dotsign
