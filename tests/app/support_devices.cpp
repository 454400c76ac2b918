/*
 * Starts a virtual card, exposes it through a private pseudo-terminal port, writes a project that
 * points at that port and opens the main window on it. Dialogs are scripted through the window
 * fixture's onExec hook: onDialog routes one dialog type to a callback and hands every other
 * dialog to onOther. withHardwareDialog combines both hooks to get past the admin password dialog
 * into the hardware dialog.
 */
#include "support_devices.h"

#include "app/hardwaredialog.h"
#include "app/managerdialog.h"
#include "project/inifile.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace dotsign::test {

namespace {

VirtualCard& started(VirtualCard& card)
{
    // This runs in the initializer list, so the card is running before `port` is built from it;
    // card is declared before port, which fixes that order. A failed start is reported, but the
    // rig carries on.
    const Status status = card.start();
    EXPECT_TRUE(status.ok) << status.message.toStdString();
    return card;
}

} // namespace

DeviceRig::DeviceRig(char cardClass)
    : card([cardClass] {
          CardOptions o;
          o.cardClass = cardClass;
          return o;
      }()),
      port(started(card))
{}

DeviceRig::~DeviceRig()
{
    // The hook captures this rig. fx is destroyed after card and port and closes the window as it
    // goes, so a dialog shown then must not reach members that are already gone.
    fx.dialogs.onExec = nullptr;
}

MainWindow& DeviceRig::open(const ScreenSetup& setup)
{
    const QString portName = portPath();
    fx.writeProject(setup.width, setup.height, setup.templates, [&](ProjectState& s) {
        s.screen.cardModel = setup.cardModel;
        s.screen.cardAddress = 1;
        s.screen.serialPort = portName;
        s.screen.baudRate = 115200;
        if (setup.edit)
            setup.edit(s);
    });
    MainWindow& window = fx.open();
    context = &fx.app->devices;
    // The window is offered only this test's port, whatever real serial ports the machine has.
    context->portNames = [portName] { return QStringList{portName}; };
    // Tests that talk to the card straight through the exchange find it on
    // the project's port, as every command does.
    context->resolvePort();
    return window;
}

void DeviceRig::trigger(const char* action) const
{
    QAction* a = fx.window->action(QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
}

QString DeviceRig::iniValue(const QString& section, const QString& key) const
{
    // The sentinel <missing> tells an absent key apart from an empty value.
    return IniFile(fx.state.defaultProjectFilePath).readString(section, key, QStringLiteral("<missing>"));
}

void clickButton(QWidget& parent, const QString& caption)
{
    for (QPushButton* b : parent.findChildren<QPushButton*>()) {
        // Hidden buttons are skipped, so a caption shared with a hidden button still reaches the
        // visible one; only the first match is clicked.
        if (b->text() == caption && !b->isHidden()) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

void withHardwareDialog(DeviceRig& rig, const std::function<void(HardwareDialog&)>& drive)
{
    rig.onDialog<AdminPasswordDialog>([](AdminPasswordDialog& d) {
        // The lambda captures nothing, so the expected password is read from a dynamic property
        // set on the dialog beforehand.
        d.entry()->setText(d.property("password").toString());
        d.confirmButton()->click();
        return d.result();
    });
    // drive is captured by reference, so this hook is valid only while the trigger below runs.
    rig.onOther = [&drive](QDialog& d) {
        if (auto* dialog = qobject_cast<HardwareDialog*>(&d))
            drive(*dialog);
        // Returning Rejected closes the hardware dialog once drive has finished with it.
        return int(QDialog::Rejected);
    };
    // Gives the window's existing AdminPasswordDialog the project's screen password, which the
    // handler above types in.
    rig.fx.window->findChild<AdminPasswordDialog*>()->setProperty("password", rig.fx.state.screen.password);
    rig.trigger("T_Hardware");
}

} // namespace dotsign::test
