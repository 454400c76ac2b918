#include "app/mainassembly.h"

#include "app/clockpanel.h"
#include "app/textpanel.h"
#include "editor/tablesizedialog.h"

namespace dotsign {

MainWindowAssembly::MainWindowAssembly(ProjectState& state, Dialogs& dialogs)
    : planes(std::make_unique<LedPlanes>()), devices(state, dialogs, planes.get()),
      window(state, dialogs, devices, *planes)
{
    devices.refreshStatus = [this] { window.refreshStatusBar(); };
    // The insert-table dialog lives for the whole run and every document
    // editor uses it (MainWindow::editDocumentZone finds it among the
    // window's children).
    new TableSizeDialog(&window);
    // Filling the clock editor from a zone also sets the text editor's font
    // and size boxes from it.
    auto* clock = window.findChild<ClockPanel*>();
    auto* text = window.findChild<TextPanel*>();
    if (clock && text)
        QObject::connect(clock, &ClockPanel::zoneLoaded, text, &TextPanel::showFontChoice);
}

MainWindowAssembly::~MainWindowAssembly()
{
    devices.refreshStatus = nullptr;
}

std::unique_ptr<MainWindowAssembly> assembleMainWindow(ProjectState& state, Dialogs& dialogs)
{
    return std::make_unique<MainWindowAssembly>(state, dialogs);
}

} // namespace dotsign
