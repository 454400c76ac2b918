#pragma once
// The screen's link settings above the serial line: applying its port and
// speed to the serial settings, storing them in the default project file, the
// port drop-down's choice, and the status panels that show them.

#include "project/projectstate.h"
#include "project/status.h"

#include <QStringList>

namespace dotsign {

// Applies the screen's serialPort and baudRate to the serial settings, stores
// back what the line accepts (speeds outside the speed table become 9600),
// writes the link type, port and speed to the default project file and shows
// the port and speed. The returned Status only reports a failed file write;
// the settings are applied regardless.
Status applyPortSettings(ProjectState& state);

// The port drop-down changed to `selected` (`ports` is what it lists). An
// operator's choice becomes the screen's port and is written to the default
// project file; a change while the panels are being filled is not. Then
// applyPortSettings runs.
Status selectPort(ProjectState& state, const QStringList& ports, const QString& selected,
                  bool operatorChoice);

// Writes the port and speed (and, with `withLinkType`, the link type first)
// to the default project file and shows them, with the link type, in the
// status panels.
Status storeLinkSettings(ProjectState& state, bool withLinkType);

} // namespace dotsign
