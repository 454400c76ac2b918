/*
 * Wraps document-level operations for the window state so that each one also refreshes the status
 * bar. Each function runs the document step, then calls showScreenStatus with the Show... bits of
 * the panels that step can change. The panels are read from the state's screen. The casts to
 * ProjectDocument& pick the document overloads.
 */
#include "project/projectstate.h"

#include "project/linksettings.h"
#include "project/projectfile.h"

namespace dotsign {

void showScreenStatus(ProjectState& state, unsigned panels)
{
    // Forwards to the overload that takes the panels and a screen separately.
    showScreenStatus(state.statusPanels, state.screen, panels);
}

void startNewProject(ProjectState& state)
{
    setNewProjectDefaults(state);
    showScreenStatus(state, ShowUnitBoard);
    // Set after the defaults so the tree takes the new screen's program count.
    state.programTotal = state.screen.programCount;
}

Status loadProjectForEditing(ProjectState& state, const QString& path, QStringList* warnings)
{
    // The load starts from a new screen, which takes the hardware settings'
    // unit board: its panel shows that first.
    ScreenRecord fresh;
    // The panel shows the unit board a fresh screen would take, before the load runs, so it is
    // shown even when loading fails.
    fresh.unitBoardType = state.hw.unitBoardType;
    showScreenStatus(state.statusPanels, fresh, ShowUnitBoard);
    ProjectLoadNotes notes;
    const Status status = LoadProject(state, path, warnings, &notes);
    if (notes.carriedScreenSettings)
        showScreenStatus(state,
                         ShowScreenSize | ShowColourType | ShowPort | ShowBaud | ShowUser | ShowUnitBoard);
    // 0 means no text zone was loaded, and currentZone keeps its value.
    if (notes.lastTextZone > 0)
        state.currentZone = notes.lastTextZone;
    // Taken from the notes whatever the load's status.
    state.programTotal = notes.programCount;
    return status;
}

Status applyPortSettings(ProjectState& state)
{
    // Without the cast, overload resolution prefers this function's exact ProjectState& match and
    // the call would recurse into itself.
    const Status status = applyPortSettings(static_cast<ProjectDocument&>(state));
    showScreenStatus(state, ShowPort | ShowBaud);
    return status;
}

Status selectPort(ProjectState& state, const QStringList& ports, const QString& selected, bool operatorChoice)
{
    bool applied = false;
    const Status status =
        selectPort(static_cast<ProjectDocument&>(state), ports, selected, operatorChoice, &applied);
    // The panels are refreshed only when a port was actually applied.
    if (applied)
        showScreenStatus(state, ShowPort | ShowBaud);
    return status;
}

Status storeLinkSettings(ProjectState& state, bool withLinkType)
{
    const Status status = storeLinkSettings(static_cast<const ProjectDocument&>(state), withLinkType);
    // Refreshed whatever the status, so the panels show the settings as they now stand.
    showScreenStatus(state, ShowPort | ShowBaud | ShowLinkType);
    return status;
}

} // namespace dotsign
