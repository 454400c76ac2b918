#pragma once
// The program download as a pipeline. For each program of the screen, in
// order: render it once into its plane stream (programrender.h), then build
// its frames in the sink's frame buffer and hand them to the sink: the
// 252-byte program index, the stream as numbered 512-byte data blocks (red
// and green rows interleaved, blocks numbered from 2, the last one filled up
// with zeros) and the end of the program with the final block count. The
// serial download (cardsink.h) and the USB-disk export (usbdisk/) are the
// same loop with different sinks.

#include "download/programrender.h"
#include "download/sink.h"
#include "project/projectdocument.h"
#include "project/status.h"
#include "render/ledplanes.h"

#include <functional>

namespace dotsign {

// What the progress window and the command-line tool show while a download runs.
struct DownloadObserver
{
    std::function<void(int program, qint64 totalBytes)> programStarted;
    std::function<void(qint64 done, qint64 total)> progress;
    // A message that does not stop the download (a missing end-of-program
    // acknowledgement, content cut off); shown as it happens.
    std::function<void(const Status&)> note;
};

// Builds the frames of one rendered program and hands them to the sink.
// Stops at the sink's first failure or when the index cannot be built.
Status sendProgram(const RenderedProgram& program, DownloadSink& sink, const DownloadObserver& observer);

// Whether the screen has a row and a byte of columns (8 LEDs) to send; a
// download to a screen without them stops before its first program.
bool screenCanShowPrograms(const ProjectDocument& state);
// What the operator is told about such a screen.
QString screenWithoutSizeMessage(const ProjectDocument& state);

// Renders every program of the screen, one after the other, and sends each
// to the sink before the next is rendered.
Status downloadProject(ProjectDocument& state, LedPlanes& planes, DownloadSink& sink,
                       const DownloadObserver& observer);

} // namespace dotsign
