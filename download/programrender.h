#pragma once
// The first step of a download: every program is rendered once, as the
// download renders it, into a RenderedProgram. That value holds all a sender
// needs to build the program's frames (the program record as the render left
// it and the plane stream), so several senders, one per sign, can share it.

#include "download/programstream.h"
#include "project/projectdocument.h"
#include "project/status.h"
#include "render/ledplanes.h"

#include <functional>
#include <optional>

namespace dotsign {

using NoteFunction = std::function<void(const Status&)>;

struct RenderedProgram
{
    int number = 0;       // n, 1-based
    ProgramRecord record; // as the render left it: content heights, clock positions
    int programCount = 0; // the screen's, as the index carries it
    int firstWord = 0;
    ProgramStream stream;
};

// Renders the zones 1..zoneCount of program n into the planes (which the
// caller has cleared) as the download does. Notes for the operator that do
// not stop the download (content cut off, an unreadable document) are passed
// to `note`. With `saveBitmaps` the zone bitmaps are also saved under
// "ExtFile/"; a bitmap that cannot be saved is noted and its zone still
// reaches the planes.
void renderProgram(ProjectDocument& state, LedPlanes& planes, int n, const NoteFunction& note,
                   bool saveBitmaps = true);

// Clears the planes, renders program n and takes its stream. Empty when the
// program's last zone has height 0 (programShape).
std::optional<RenderedProgram> renderForDownload(ProjectDocument& state, LedPlanes& planes, int n,
                                                 const NoteFunction& note, bool saveBitmaps = true);

// Checks that "ExtFile/" can take the zone bitmaps before a download renders
// anything. When it cannot (a file of that name is in the way, the folder is
// read-only) the operator is told once, through `note`, and false says to
// render without saving bitmaps: they only feed the layout view, and the sign
// must still get its content.
bool prepareBitmapFolder(const ProjectDocument& state, const NoteFunction& note);

} // namespace dotsign
