/*
 * Encodes a QString to GBK bytes while keeping each character's byte count, then splits those
 * bytes into lines no wider than a given byte count, never splitting a character.
 */
#include "render/gbktext.h"

#include "project/gbk.h"

namespace dotsign {

bool GbkText::isBlank() const
{
    // Blank means no byte above 0x20, so spaces, control bytes and an empty text all count as
    // blank.
    for (char b : bytes) {
        if (uchar(b) > 0x20)
            return false;
    }
    return true;
}

GbkText encodeGbkText(const QString& text)
{
    GbkText out;
    GbkEncoding encoded = encodeGbkCharacters(text);
    out.bytes = std::move(encoded.bytes);
    out.characters.reserve(encoded.codes.size());
    for (GbkCode& code : encoded.codes) {
        // A character the encoder could not carry is listed once in `replaced` and shown as "?".
        // It keeps the byte count the encoder gave it.
        if (!code.carried) {
            if (!out.replaced.contains(code.character))
                out.replaced += code.character;
            code.character = QStringLiteral("?");
        }
        out.characters.push_back({std::move(code.character), code.bytes});
    }
    return out;
}

std::vector<TextLine> breakTextLines(const GbkText& text, int bytesPerLine)
{
    std::vector<TextLine> lines;
    const int count = int(text.characters.size());
    int c = 0;
    int byte = 0;
    while (c < count) {
        TextLine line{c, 0, byte, 0};
        while (c < count) {
            const int bytes = text.characters[size_t(c)].bytes;
            // A character that would overflow starts the next line, unless the line is still
            // empty. Then it is taken anyway, so an oversized character, or any character when
            // bytesPerLine ≤ 0, gets a line of its own. Example: width 3 with characters of 2, 2,
            // 1 bytes gives lines [2] and [2, 1].
            if (line.byteLength + bytes > bytesPerLine && line.characterCount > 0)
                break;
            line.byteLength += bytes;
            ++line.characterCount;
            ++c;
            if (line.byteLength >= bytesPerLine)
                break;
        }
        byte += line.byteLength;
        lines.push_back(line);
    }
    return lines;
}

} // namespace dotsign
