#pragma once
// The body shared by the document fuzz targets: whatever a file holds,
// reading must never crash, hang or exhaust memory, and what was read must
// lay out, paint, write and read back (see the round trip below).
#include "render/richdocument.h"

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <memory>

// Fontconfig keeps the patterns of every font a document names for the rest
// of the run; the leak checker passes over what that library holds (named by
// library, never by a function of ours, so a leak of ours still fails).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace fuzzdocument {

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Writes `doc`, reads it back, writes and reads that again: true when both
// reads succeed and the second write equals the first write of what was read back.
inline bool roundTrip(const dotsign::RichDocument& doc, QByteArray (dotsign::RichDocument::*save)() const,
                      dotsign::Status (dotsign::RichDocument::*load)(const QByteArray&))
{
    dotsign::RichDocument once;
    if (!(once.*load)((doc.*save)()).ok)
        return false;
    const QByteArray written = (once.*save)();
    dotsign::RichDocument twice;
    return (twice.*load)(written).ok && (twice.*save)() == written;
}

} // namespace fuzzdocument

inline int fuzzDocument(const uint8_t* data, size_t size,
                        dotsign::Status (dotsign::RichDocument::*load)(const QByteArray&))
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_document";
        static char* argv[] = {name, nullptr};
        static const auto app = std::make_unique<QGuiApplication>(argc, argv);
    }
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    dotsign::RichDocument doc;
    doc.setEditorWidth(64 + dotsign::kEditorScrollBarWidth);
    (doc.*load)(input);
    const QImage image = doc.render(std::min(doc.documentWidth(), 256), std::min(doc.documentHeight(), 256));
    (void)image;
    // What was read, written in either form, reads back; read and written
    // once more it comes out byte for byte the same. (The first write may
    // normalise: the rich-text engine drops leading empty paragraphs and
    // pictures it cannot encode, and cell widths round to whole twips. A
    // writer and reader that disagreed would change the document on every save.)
    using fuzzdocument::check;
    check(fuzzdocument::roundTrip(doc, &dotsign::RichDocument::saveNative, &dotsign::RichDocument::loadNative));
    check(fuzzdocument::roundTrip(doc, &dotsign::RichDocument::saveRtf, &dotsign::RichDocument::loadRtf));
    return 0;
}
