#pragma once
// Which fields of the project file hold the hardware settings. The default
// project file ("Project.kvp" of the installation) is the store of the
// hardware and link settings: when the operator saves the hardware dialog,
// these keys, and no others, are rewritten in it (writeDefaultProjectKeys),
// so that every other line of that file, including another project's
// programs, stays as it was.

#include "project/projectfile.h"

#include <vector>

namespace dotsign {

// The screen's hardware settings in the order they are written:
// [显示屏参数] the screen name, width, height, colour type, grey level, card
// model, card address, USB disk mode, colour threshold, refresh rate, data
// logic, OE logic, unit-board interface, the power-on and power-off times,
// the day and night brightness and the times they start; [显示屏串口] the
// port and the speed; [用户信息] the user name and the password; [通讯方式]
// the link type.
std::vector<ProjectField> hardwareSettingsFields(const ScreenRecord& screen);

// The zone sizes a change of screen size re-fits: the height and the width
// of the top, left and right zones ("上", "左", "右"; the bottom zone is never
// re-fitted) of programs 1..programCount (at most 16), program by program.
std::vector<ProjectField> refittedZoneFields(const ScreenRecord& screen);

} // namespace dotsign
