#include "download/programrender.h"

#include "project/zonefiles.h"
#include "render/ledplanes.h"
#include "render/zonerender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace dotsign {

void renderProgram(ProjectDocument& state, LedPlanes& planes, int n, const NoteFunction& note,
                   bool saveBitmaps)
{
    const int zones = std::clamp(state.program(n).zoneCount, 0, kZoneSlots);
    for (int slot = 1; slot <= zones; ++slot) {
        ZonePlanesResult r = renderZoneToPlanes(state, planes, n, slot, saveBitmaps);
        if (note && !r.ok)
            note(r);
        // A bitmap that could not be saved left the zone out of the planes.
        if (!r.ok && !r.rendered && saveBitmaps)
            r = renderZoneToPlanes(state, planes, n, slot, false);
        if (note && !r.note.isEmpty())
            note(Status::failure(r.note, r.noteCaption));
    }
}

std::optional<RenderedProgram> renderForDownload(ProjectDocument& state, LedPlanes& planes, int n,
                                                 const NoteFunction& note, bool saveBitmaps)
{
    planes.Clear();
    renderProgram(state, planes, n, note, saveBitmaps);
    const auto shape = programShape(state, n);
    if (!shape)
        return std::nullopt;
    return RenderedProgram{n, state.program(n), state.screen.programCount, state.screen.firstWord,
                           streamFromPlanes(planes, *shape)};
}

bool prepareBitmapFolder(const ProjectDocument& state, const NoteFunction& note)
{
    if (state.projectFilePath.isEmpty())
        return true; // no project folder: nothing is saved anyway
    // A missing folder is made by the first bitmap saved.
    const QString dir = extFileFolder(state);
    const QFileInfo info(dir.chopped(1));
    Status folder;
    if (info.exists() && !info.isDir())
        folder = ensureExtFileFolder(state);
    else if (info.isDir() && !info.isWritable())
        folder = Status::failure(QCoreApplication::translate("FileAccess", "无法写入文件夹 %1。")
                                     .arg(QDir::toNativeSeparators(dir)));
    if (!folder && note)
        note(folder);
    return folder.ok;
}

} // namespace dotsign
