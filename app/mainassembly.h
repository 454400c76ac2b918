#pragma once
// The main window with everything it needs, built in one place for the
// application, the tests and the screenshot tool: the LED planes, the device
// context (link state, port, exchange, the built-in virtual card and the
// platform's answers), and the window with every command connected, the
// virtual sign among them. The status bar follows the device commands'
// changes through the window.

#include "app/devicecontext.h"
#include "app/mainwindow.h"
#include "render/ledplanes.h"

#include <memory>

namespace dotsign {

class Dialogs;

struct MainWindowAssembly
{
    MainWindowAssembly(ProjectState& state, Dialogs& dialogs);
    ~MainWindowAssembly();
    MainWindowAssembly(const MainWindowAssembly&) = delete;
    MainWindowAssembly& operator=(const MainWindowAssembly&) = delete;

    // Declared in the order they are built; the window goes first.
    std::unique_ptr<LedPlanes> planes;
    DeviceContext devices;
    MainWindow window;
};

// Builds the main window for `state`; it is shown by the caller. The
// platform's answers in `devices` (ports, volumes, clock, file names) may be
// replaced before the window is shown.
std::unique_ptr<MainWindowAssembly> assembleMainWindow(ProjectState& state, Dialogs& dialogs);

} // namespace dotsign
