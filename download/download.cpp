#include "download/download.h"

#include "protocol/programframes.h"

#include <QCoreApplication>
#include <algorithm>

namespace dotsign {

bool screenCanShowPrograms(const ProjectDocument& state)
{
    return state.hw.screenWidth >= 8 && state.hw.screenHeight > 0;
}

QString screenWithoutSizeMessage(const ProjectDocument& state)
{
    return QCoreApplication::translate("Download", "显示屏大小为 %1×%2，没有可以发送的行或列。")
        .arg(state.hw.screenWidth)
        .arg(state.hw.screenHeight);
}

Status sendProgram(const RenderedProgram& program, DownloadSink& sink, const DownloadObserver& observer)
{
    const int n = program.number;
    FrameBuffer& buffer = sink.frameBuffer();
    const SignTarget target = sink.target();
    const IndexSettings settings{n - 1, program.programCount, program.firstWord, target.address,
                                 target.classA};
    QString error;
    const auto index = programIndexFrame(buffer, program.record, settings, &error);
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
    setFinalCount(buffer, n, stream.lastBlock);
    return sink.programEnd(n, stream.lastBlock);
}

Status downloadProject(ProjectDocument& state, LedPlanes& planes, DownloadSink& sink,
                       const DownloadObserver& observer)
{
    if (Status s = sink.begin(); !s)
        return s;
    const int programs = std::clamp(state.screen.programCount, 0, kMaxPrograms);
    // A screen without a row or a byte of columns would get empty programs
    // that wipe what the card shows.
    if (programs > 0 && !screenCanShowPrograms(state))
        return sink.refuse(ProgramFault{ProgramFault::ScreenWithoutSize, 1, state.program(1).programName,
                                        screenWithoutSizeMessage(state)});
    const bool saveBitmaps = prepareBitmapFolder(state, observer.note);
    for (int n = 1; n <= programs; ++n) {
        const auto program = renderForDownload(state, planes, n, observer.note, saveBitmaps);
        if (!program)
            return sink.refuse(ProgramFault{ProgramFault::LastZoneWithoutHeight, n,
                                            state.program(n).programName, QString()});
        if (Status s = sendProgram(*program, sink, observer); !s)
            return s;
    }
    return sink.finish();
}

} // namespace dotsign
