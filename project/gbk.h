#pragma once
// The controller and the project files speak GBK (code page 936). Text is
// converted at the edges only.

#include "project/status.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace dotsign {

QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

// Whether the platform's text converters know `codec`. Without GBK every
// text file would be written empty, so the application and the command-line
// tool check it once at start and refuse to run without it.
Status checkTextCodec(const char* codec);
inline Status checkGbkConverter()
{
    return checkTextCodec("GBK");
}

// One character (one code point) of a text and its GBK code.
struct GbkCode
{
    QString character;   // one or two UTF-16 units
    int bytes = 1;       // 1 or 2: its length in the GBK text
    bool carried = true; // false: GBK has no code for it and the text carries '?' instead
};

struct GbkEncoding
{
    QByteArray bytes; // the whole text in GBK
    std::vector<GbkCode> codes;
};

// `text` in GBK, character by character. This is the one rule for which
// characters the sign cannot show: the text editor's warning, the pre-send
// check, set-text and the renderers all come through here.
GbkEncoding encodeGbkCharacters(const QString& text);

// Characters of `text` that GBK cannot carry (each listed once, in order of
// first appearance). Encoding them would give '?' bytes.
QString charactersOutsideGbk(const QString& text);

} // namespace dotsign
