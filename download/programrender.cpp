/*
 * Renders a screen's programs one at a time into one shared LedPlanes and turns each program into
 * a ProgramRendering: zone bitmaps and notes, lit page counts, the plane stream and any fault.
 * renderPrograms is the single loop. renderScreen drives it, gathers the content to send up to the
 * first fault, and keeps every rendering, without its bitmaps, for the checks. RenderWriteBack
 * applies each rendering as it arrives. It copies the zone records into the project and saves the
 * bitmaps once prepareBitmapFolder has decided, at the first program, whether the folder can take
 * them.
 */
#include "download/programrender.h"

#include "download/download.h"
#include "download/pagecheck.h"
#include "project/zonefiles.h"
#include "protocol/programframes.h"
#include "render/zonerender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace dotsign {

namespace {

// The program index reads its dates and slot times from their text; a text
// that is no date or time keeps the index from being built, which the
// download tells the operator with the field and its text.
std::optional<ProgramFault> scheduleFault(const ProgramRecord& record, int n)
{
    // Building the index frame into a throwaway buffer is the test itself. It reads dates and
    // times the same way the download does, and its error text is kept as the fault's detail.
    FrameBuffer scratch;
    QString error;
    if (programIndexFrame(scratch, record, IndexSettings{}, &error))
        return std::nullopt;
    return ProgramFault{ProgramFault::UnreadableSchedule, n, record.programName, error};
}

} // namespace

ProgramRendering renderProgram(const ProjectDocument& state, LedPlanes& planes, int n)
{
    // Cleared so that zones of the previous program do not stay lit in rows this program does not
    // cover.
    planes.Clear();
    ProgramRendering out;
    out.content.number = n;
    // The record is a copy. The zone fields the renderers work out land in it, and RenderWriteBack
    // later copies them into the project.
    out.content.record = state.program(n);
    ProgramRecord& record = out.content.record;
    // A zone count read from a file is kept within the slots, and a negative count renders no
    // zone.
    const int zones = std::clamp(record.zoneCount, 0, kZoneSlots);
    for (int slot = 1; slot <= zones; ++slot) {
        ZonePlanesResult r = renderZoneToPlanes(state, record.zone(slot), planes, n, slot);
        out.zones.push_back(RenderedZone{slot, r.rendered, r.note, r.noteCaption, std::move(r.bitmap)});
    }
    // Counted now, while the planes hold this program: the check needs them.
    for (RenderedZone& zone : out.zones)
        if (zone.rendered)
            zone.litPages = lastLitPage(planes, record.zone(zone.slot), state.hw.screenHeight);
    // The shape is taken from the copy, so it uses the content height the render just set for the
    // last zone.
    const auto shape = programShape(state, record, n);
    if (!shape) {
        // Without a shape no stream is made and content.stream stays empty; the schedule is not
        // checked, so a program carries at most one fault.
        out.fault = ProgramFault{ProgramFault::LastZoneWithoutHeight, n, record.programName, QString()};
        return out;
    }
    out.content.stream = streamFromPlanes(planes, *shape);
    out.fault = scheduleFault(record, n);
    return out;
}

void renderPrograms(const ProjectDocument& state, LedPlanes& planes,
                    const std::function<bool(ProgramRendering&)>& take)
{
    // Program numbers run 1..programCount, with the count kept within the programs the project can
    // hold.
    const int programs = std::clamp(state.screen.programCount, 0, kMaxPrograms);
    for (int n = 1; n <= programs; ++n) {
        ProgramRendering program = renderProgram(state, planes, n);
        if (!take(program))
            return;
    }
}

ScreenRendering renderScreen(const ProjectDocument& state, LedPlanes& planes, const NoteFunction& note,
                             const std::function<void(const ProgramRendering&)>& reached)
{
    ScreenRendering out;
    out.content.programCount = state.screen.programCount;
    out.content.firstWord = state.screen.firstWord;
    out.content.fault = screenFault(state);
    // A screen fault stops sending before the first program, yet every program is still rendered
    // so the checks can see them all.
    bool sending = !out.content.fault;
    renderPrograms(state, planes, [&](ProgramRendering& program) {
        // The program with the first fault still reaches `reached` and the notes, but its content
        // is not sent. Each program after it is only kept.
        if (sending && reached)
            reached(program);
        if (sending)
            noteRendering(program, note);
        if (sending && program.fault) {
            out.content.fault = program.fault;
            sending = false;
        }
        if (sending)
            out.content.programs.push_back(program.content);
        // Bitmaps are dropped only after `reached` has seen them, so the kept renderings stay
        // small.
        for (RenderedZone& zone : program.zones)
            zone.bitmap = QImage();
        out.programs.push_back(std::move(program));
        return true;
    });
    return out;
}

void noteRendering(const ProgramRendering& program, const NoteFunction& note)
{
    if (!note)
        return;
    for (const RenderedZone& zone : program.zones)
        if (!zone.note.isEmpty())
            note(Status::failure(zone.note, zone.noteCaption));
}

RenderWriteBack::RenderWriteBack(ProjectDocument& state, NoteFunction note)
    : m_files(state), m_records(&state), m_note(std::move(note))
{}

// Used by bitmapsOnly: m_records stays null, so apply leaves the records alone.
RenderWriteBack::RenderWriteBack(const ProjectDocument& state, NoteFunction note)
    : m_files(state), m_note(std::move(note))
{}

RenderWriteBack RenderWriteBack::bitmapsOnly(const ProjectDocument& state, NoteFunction note)
{
    return RenderWriteBack(state, std::move(note));
}

void RenderWriteBack::apply(const ProgramRendering& program)
{
    // Decided once, at the first program applied. Later programs reuse the answer.
    if (!m_saveBitmaps)
        m_saveBitmaps = prepareBitmapFolder(m_files, m_note);
    const int n = program.content.number;
    for (const RenderedZone& zone : program.zones) {
        // Records are copied for every zone, skipped ones included, whatever the bitmap decision
        // is.
        if (m_records)
            m_records->zone(n, zone.slot) = program.content.record.zone(zone.slot);
        if (!*m_saveBitmaps || !zone.rendered)
            continue;
        if (const Status saved = saveZoneBitmap(m_files, n, zone.slot, zone.bitmap); !saved && m_note)
            m_note(saved);
    }
}

bool prepareBitmapFolder(const ProjectDocument& state, const NoteFunction& note)
{
    if (state.projectFilePath.isEmpty())
        return true; // no project folder: nothing is saved anyway
    // A missing folder is made by the first bitmap saved.
    const QString dir = extFileFolder(state);
    // The folder is looked at without the path's last character, its closing separator as in
    // "ExtFile/".
    const QFileInfo info(dir.chopped(1));
    Status folder;
    // A file standing in the folder's place goes to ensureExtFileFolder, and a read-only folder
    // fails at once. A missing or writable folder leaves `folder` as default-built.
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
