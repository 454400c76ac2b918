#pragma once
// The serial ports this computer offers. Applying the screen's port and
// speed, storing them and showing them happen above the link
// (project/linksettings.h); the speed table is speedFromBaudRate.

#include <QStringList>

namespace dotsign {

// The serial ports this computer has, in the drop-down's order.
QStringList availablePortNames();

} // namespace dotsign
