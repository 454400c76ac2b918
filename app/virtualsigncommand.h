#pragma once
// The "虚拟显示屏" command: the window that plays what the built-in virtual
// card holds, or a chosen USB-disk file, and the rules by which the built-in
// card belongs to the open project.

#include <QString>

class QAction;
class QWidget;

namespace dotsign {

class DeviceContext;
class VirtualCard;
struct ProjectState;

// Creates the command, connected, with its window as a child of `window`
// (hidden until the command runs). The caller puts it into a menu. While the
// window is shown it follows every change of what the card plays.
QAction* createVirtualSignCommand(QWidget& window, DeviceContext& context);

// Makes the built-in card the open project's: its memory is the project's
// store and its screen is the project's screen (the values the screen-settings
// frame carries), so that the first send plays as the sign will. Called
// whenever the card is about to be used; a project or hardware settings that
// did not change since the last call change nothing.
void followOpenProject(VirtualCard& card, const ProjectState& state);

} // namespace dotsign
