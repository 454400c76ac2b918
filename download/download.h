#pragma once
// The program download as a pipeline. For each program of the screen, in
// order: render it once into its plane stream (programrender.h), then build
// its frames in the sink's frame buffer and hand them to the sink: the
// 252-byte program index, the stream as numbered 512-byte data blocks (red
// and green rows interleaved, blocks numbered from 2, the last one filled up
// with zeros) and the end of the program with the final block count. The
// serial download (cardsink.h) and the USB-disk export (usbdisk/) are the
// same loop with different sinks; a content rendered once (screencontent.h)
// goes to any number of sinks the same way.

#include "download/programrender.h"
#include "download/screencontent.h"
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
    // A program has been rendered and is about to be sent: where whoever
    // keeps the project writes back what the render leaves (RenderWriteBack).
    std::function<void(const ProgramRendering&)> rendered;
};

// Builds the frames of one program and hands them to the sink; the index
// carries the screen's program count and first word. Stops at the sink's
// first failure or when the index cannot be built.
Status sendProgram(const ProgramContent& program, int programCount, int firstWord, DownloadSink& sink,
                   const DownloadObserver& observer);

// Hands every program of the content to the sink, then its fault or the end.
Status sendContent(const ScreenContent& content, DownloadSink& sink, const DownloadObserver& observer);

// Whether the screen has a row and a byte of columns (8 LEDs) to send; a
// download to a screen without them stops before its first program.
bool screenCanShowPrograms(const ProjectDocument& state);
// What the operator is told about such a screen.
QString screenWithoutSizeMessage(const ProjectDocument& state);
// The fault of a screen with programs but without that size.
std::optional<ProgramFault> screenFault(const ProjectDocument& state);

// Renders every program of the screen, one after the other, and sends each
// to the sink before the next is rendered. The project is only read.
Status downloadProject(const ProjectDocument& state, LedPlanes& planes, DownloadSink& sink,
                       const DownloadObserver& observer);

} // namespace dotsign
