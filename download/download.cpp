/*
 * Drives the sending of programs to a sink, either rendering a project program by program
 * (downloadProject) or replaying an already rendered content (sendContent). Both begin the sink,
 * send each program in turn and call finish only when nothing stopped them. A program goes out as
 * its index frame, its data blocks and its end with the final block count, all built in the sink's
 * frame buffer. The first failing status, or a fault handed to refuse, ends the run.
 */
#include "download/download.h"

#include "project/messagecatalogue.h"
#include "protocol/programframes.h"

#include <algorithm>

namespace dotsign {

bool screenCanShowPrograms(const ProjectDocument& state)
{
    // The width must reach 8 because a row is sent in whole bytes of 8 LEDs; a width of 7 gives no
    // byte per row.
    return state.hw.screenWidth >= 8 && state.hw.screenHeight > 0;
}

QString screenWithoutSizeMessage(const ProjectDocument& state)
{
    return translate("Download", "显示屏大小为 %1×%2，没有可以发送的行或列。")
        .arg(state.hw.screenWidth)
        .arg(state.hw.screenHeight);
}

std::optional<ProgramFault> screenFault(const ProjectDocument& state)
{
    // A screen without a row or a byte of columns would get empty programs
    // that wipe what the card shows.
    if (std::clamp(state.screen.programCount, 0, kMaxPrograms) == 0 || screenCanShowPrograms(state))
        return std::nullopt;
    return ProgramFault{ProgramFault::ScreenWithoutSize, 1, state.program(1).programName,
                        screenWithoutSizeMessage(state)};
}

Status sendProgram(const ProgramContent& program, int programCount, int firstWord, DownloadSink& sink,
                   const DownloadObserver& observer)
{
    const int n = program.number;
    FrameBuffer& buffer = sink.frameBuffer();
    const SignTarget target = sink.target();
    // The index takes the program's 0-based position, so program 1 is sent as 0.
    const IndexSettings settings{n - 1, programCount, firstWord, target.address, target.classA};
    QString error;
    const auto index = programIndexFrame(buffer, program.record, settings, &error);
    // A schedule the index cannot encode is refused as a fault of this program rather than
    // returned as a plain error.
    if (!index)
        return sink.refuse(
            ProgramFault{ProgramFault::UnreadableSchedule, n, program.record.programName, error});
    if (Status s = sink.programIndex(n, *index); !s)
        return s;
    if (observer.programStarted)
        observer.programStarted(n, program.stream.shape.streamBytes());

    const StreamResult stream = streamProgram(
        program.stream, buffer,
        [&](int block) { return sink.dataBlock(n, block, dataBlockFrame(buffer, target.blockAddress)); },
        observer.progress);
    if (!stream.status)
        return stream.status;
    // The final block count goes into the frame buffer before the sink is told the program ended.
    setFinalCount(buffer, n, stream.lastBlock);
    return sink.programEnd(n, stream.lastBlock);
}

Status sendContent(const ScreenContent& content, DownloadSink& sink, const DownloadObserver& observer)
{
    if (Status s = sink.begin(); !s)
        return s;
    for (const ProgramContent& program : content.programs)
        if (Status s = sendProgram(program, content.programCount, content.firstWord, sink, observer); !s)
            return s;
    if (content.fault)
        return sink.refuse(*content.fault);
    return sink.finish();
}

Status downloadProject(const ProjectDocument& state, LedPlanes& planes, DownloadSink& sink,
                       const DownloadObserver& observer)
{
    if (Status s = sink.begin(); !s)
        return s;
    if (const auto fault = screenFault(state))
        return sink.refuse(*fault);
    std::optional<Status> stopped;
    renderPrograms(state, planes, [&](const ProgramRendering& program) {
        if (observer.rendered)
            observer.rendered(program);
        noteRendering(program, observer.note);
        // A faulted program is refused, and the callback then returns false even if refuse
        // succeeds, so finish is never called after a fault.
        Status s = program.fault ? sink.refuse(*program.fault)
                                 : sendProgram(program.content, state.screen.programCount,
                                               state.screen.firstWord, sink, observer);
        if (s && !program.fault)
            return true;
        stopped = std::move(s);
        return false;
    });
    if (stopped)
        return *stopped;
    return sink.finish();
}

} // namespace dotsign
