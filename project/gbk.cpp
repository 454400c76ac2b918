/*
 * Converts between text and GBK bytes with Qt's string converters and checks that a codec is
 * available. encodeGbkCharacters walks the characters and the encoded bytes together to find which
 * characters GBK replaces with '?'. charactersOutsideGbk reports those characters.
 */
#include "project/gbk.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

namespace dotsign {

namespace {

bool isLeadByte(uchar b)
{
    // A byte from 0x81 to 0xFE starts a two-byte GBK code.
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

QByteArray toGbk(const QString& text)
{
    // Default flags replace characters that cannot be encoded instead of stopping the conversion.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Default);
    return encoder.encode(text);
}

QString fromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Default);
    return decoder.decode(bytes);
}

Status checkTextCodec(const char* codec)
{
    // A codec counts as usable only when both the encoder and the decoder know it.
    if (QStringEncoder(codec).isValid() && QStringDecoder(codec).isValid())
        return Status::success();
    return Status::failure(QCoreApplication::translate(
                               "TextCodec", "系统缺少 %1 文字编码，无法读写项目文件和发送文字。请安装带 ICU "
                                            "的 Qt 库后再启动。")
                               .arg(QString::fromLatin1(codec)));
}

GbkEncoding encodeGbkCharacters(const QString& text)
{
    GbkEncoding out;
    QStringEncoder encoder("GBK", QStringConverter::Flag::Default);
    out.bytes = encoder.encode(text);
    const int n = int(out.bytes.size());
    out.codes.reserve(size_t(text.size()));
    // The encoder gives every code point one or two bytes (a '?' for one it
    // cannot carry), so characters and bytes can be walked side by side.
    int p = 0;
    for (int i = 0; i < text.size() && p < n;) {
        // A surrogate pair is one code point and takes two UTF-16 units.
        const int units = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        // A lead byte at the very end, with no byte after it, is counted as one byte.
        const int bytes = (isLeadByte(uchar(out.bytes.at(p))) && p + 1 < n) ? 2 : 1;
        GbkCode code{text.mid(i, units), bytes, true};
        // A single '?' byte stands for an uncarried character unless the character itself is '?'.
        code.carried = !(bytes == 1 && out.bytes.at(p) == '?' && code.character != QLatin1String("?"));
        out.codes.push_back(code);
        i += units;
        p += bytes;
    }
    return out;
}

QString charactersOutsideGbk(const QString& text)
{
    QString outside;
    for (const GbkCode& code : encodeGbkCharacters(text).codes) {
        // Each uncarried character is added once, in order of first appearance.
        if (!code.carried && !outside.contains(code.character))
            outside += code.character;
    }
    return outside;
}

} // namespace dotsign
