#include "app/mainassembly.h"

namespace dotsign {

MainWindowAssembly::MainWindowAssembly(ProjectState& state, Dialogs& dialogs)
    : planes(std::make_unique<LedPlanes>()), devices(state, dialogs, planes.get()),
      window(state, dialogs, devices, *planes)
{
    devices.refreshStatus = [this] { window.refreshStatusBar(); };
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
