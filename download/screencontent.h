#pragma once
// A screen's content as a value: every program a download sends, rendered
// once, with all its frames need apart from the sign's own address and card
// class, and where sending stops when a program's frames cannot be built.
// renderScreen (programrender.h) makes it from a project without touching the
// project; contentformat.h writes it to bytes and reads it back; sendContent
// (download.h) hands it to any number of signs, one sink each. Its digest
// names what it puts on the wire, so two contents that would send the same
// bytes have the same digest.

#include "download/programstream.h"
#include "download/sink.h"
#include "project/records.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace dotsign {

struct ProgramContent
{
    int number = 0; // n, 1-based
    // The program record as the render left it (content heights, clock
    // positions); the program index is built from it. Only the fields the
    // index carries travel in the binary form.
    ProgramRecord record;
    ProgramStream stream;
};

struct ScreenContent
{
    int programCount = 0; // the screen's, as every program index carries it
    int firstWord = 0;
    std::vector<ProgramContent> programs; // numbered 1, 2, ... up to where sending stops
    // Why sending stops after `programs`, told to the sink as a download
    // tells it; none when every program of the screen is here.
    std::optional<ProgramFault> fault;

    qint64 streamBytes() const;
    // SHA-256 over every frame a download of this content sends to address 1
    // of a B or C card, and the refusal where it stops, as 64 hexadecimal
    // digits. The sign service journals it: it never changes for the same
    // frames.
    QByteArray digest() const;
};

} // namespace dotsign
