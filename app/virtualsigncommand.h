#pragma once
// The "虚拟显示屏" command: the window that plays what the built-in virtual
// card received with the last "发送", or a chosen USB-disk file.

class QAction;
class QWidget;

namespace dotsign {

class DeviceContext;

// Creates the command, connected, with its window as a child of `window`
// (hidden until the command runs). The caller puts it into a menu.
QAction* createVirtualSignCommand(QWidget& window, DeviceContext& context);

} // namespace dotsign
