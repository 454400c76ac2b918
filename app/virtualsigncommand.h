#pragma once
// The "虚拟显示屏" command: the window that plays what the built-in virtual
// card holds, or a chosen USB-disk file.

#include <QString>

class QAction;
class QWidget;

namespace dotsign {

class DeviceContext;

// Creates the command, connected, with its window as a child of `window`
// (hidden until the command runs). The caller puts it into a menu. While the
// window is shown it follows every change of what the card plays.
QAction* createVirtualSignCommand(QWidget& window, DeviceContext& context);

} // namespace dotsign
