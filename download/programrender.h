#pragma once
// The first step of a download: every program is rendered once, as the
// download renders it, from a project that stays as it is. What a program's
// render gives is its content (screencontent.h), the fault that keeps its
// frames from being built, and what the render leaves for the project: the
// zone records with the fields the renderers work out (content heights,
// clock positions, a clock's bitmap file) and the zone bitmaps that feed the
// layout view. Whoever keeps the project (the window, the command line)
// writes those back with RenderWriteBack; the service and the checks do not.

#include "download/screencontent.h"
#include "project/projectdocument.h"
#include "project/status.h"
#include "render/ledplanes.h"

#include <QImage>
#include <functional>
#include <optional>
#include <vector>

namespace dotsign {

using NoteFunction = std::function<void(const Status&)>;

// One zone of a program as the download rendered it.
struct RenderedZone
{
    int slot = 0;
    bool rendered = false; // false: skipped (no file, its document missing, unknown type)
    // A note for the operator that does not stop the download (content cut
    // off, an unreadable document), with its caption.
    QString note;
    QString noteCaption;
    QImage bitmap;    // what is saved under "ExtFile/"; null when skipped
    int litPages = 0; // the number of its last page that lights anything (see lastLitPage)
};

struct ProgramRendering
{
    // The record as the render left it, and the stream (empty when the last
    // zone has height 0).
    ProgramContent content;
    // Why the program's frames cannot be built (its last zone has height 0,
    // a date or slot time is no date or time); a download stops here.
    std::optional<ProgramFault> fault;
    std::vector<RenderedZone> zones; // slots 1..zoneCount, in order
};

// Clears the planes and renders program n (1..16) into them.
ProgramRendering renderProgram(const ProjectDocument& state, LedPlanes& planes, int n);

// The one program loop: renders programs 1..programCount in order and hands
// each to `take` as soon as it is rendered, before the next is rendered; stops
// when `take` returns false.
void renderPrograms(const ProjectDocument& state, LedPlanes& planes,
                    const std::function<bool(ProgramRendering&)>& take);

struct ScreenRendering
{
    ScreenContent content;
    // Every program of the screen, also those past the point where sending
    // stops (the checks look at all of them); without their bitmaps.
    std::vector<ProgramRendering> programs;
};

// Renders every program of the screen. `reached` sees each program a
// download reaches (up to and including the first one whose frames cannot be
// built; none on a screen without size), bitmaps and all, as it is rendered;
// then `note` hears of its zones' notes, as a download's observer does.
ScreenRendering renderScreen(const ProjectDocument& state, LedPlanes& planes, const NoteFunction& note = {},
                             const std::function<void(const ProgramRendering&)>& reached = {});

// Passes the notes of a program's zones (content cut off, an unreadable
// document) to `note`, in zone order.
void noteRendering(const ProgramRendering& program, const NoteFunction& note);

// Writes what the renders of a download leave into the project, program by
// program as they are rendered (DownloadObserver::rendered, renderScreen's
// `reached`): the zone records as the render left them (nothing changes the
// project between a program's render and its write-back), and the zone
// bitmaps under "ExtFile/". The folder is checked once, before the first
// bitmap (prepareBitmapFolder); a bitmap that cannot be saved is noted and
// the download goes on.
class RenderWriteBack
{
public:
    RenderWriteBack(ProjectDocument& state, NoteFunction note);
    // Saves the bitmaps and leaves the records as they are: the sign service
    // keeps the pictures of the project folder current, as every send does,
    // but holds its document as loaded.
    static RenderWriteBack bitmapsOnly(const ProjectDocument& state, NoteFunction note);

    void apply(const ProgramRendering& program);
    // apply, as a hook for DownloadObserver::rendered or renderScreen.
    std::function<void(const ProgramRendering&)> hook()
    {
        return [this](const ProgramRendering& program) { apply(program); };
    }

private:
    RenderWriteBack(const ProjectDocument& state, NoteFunction note);

    const ProjectDocument& m_files;       // where the bitmaps go
    ProjectDocument* m_records = nullptr; // takes the zone records, unless null
    NoteFunction m_note;
    std::optional<bool> m_saveBitmaps; // decided at the first program
};

// Checks that "ExtFile/" can take the zone bitmaps. When it cannot (a file of
// that name is in the way, the folder is read-only) the operator is told
// once, through `note`, and false says to go on without saving bitmaps: they
// only feed the layout view, and the sign must still get its content.
bool prepareBitmapFolder(const ProjectDocument& state, const NoteFunction& note);

} // namespace dotsign
