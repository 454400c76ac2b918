#pragma once
// The windows' state: the project document and the editing session in one
// value. One instance lives for the whole run of the application and is
// passed explicitly to the windows that read or write it; they hand its
// document part to everything below them.
//
// The state derives from both rather than holding them as members so that a
// window's `state` is used as a document where one is asked for (the
// conversion is implicit and cannot go the other way) while the windows keep
// reaching the document's and the session's fields by the same names.

#include "project/editingsession.h"
#include "project/projectdocument.h"
#include "project/status.h"

#include <QStringList>

namespace dotsign {

struct ProjectState : ProjectDocument, EditingSession
{
    ZoneRecord& currentZoneRecord() { return zone(currentProgram, currentZone); }
};

// showScreenStatus from the state's screen into its panels.
void showScreenStatus(ProjectState& state, unsigned panels);

// A new project as the window starts one: setNewProjectDefaults, the tree
// without programs and the unit-board panel of the new screen.
void startNewProject(ProjectState& state);

// LoadProject for the editor: the tree takes the program count, the last text
// zone loaded becomes currentZone, and the status bar shows the unit board of
// the fresh screen and then, from a file that carries them, the screen's
// settings.
Status loadProjectForEditing(ProjectState& state, const QString& path, QStringList* warnings = nullptr);

// The link-settings steps of project/linksettings.h with the status bar's
// port, speed and link-type panels following them.
Status applyPortSettings(ProjectState& state);
Status selectPort(ProjectState& state, const QStringList& ports, const QString& selected,
                  bool operatorChoice);
Status storeLinkSettings(ProjectState& state, bool withLinkType);

} // namespace dotsign
