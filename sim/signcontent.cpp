/*
 * Holds the byte-level model behind the virtual sign: LED pictures, decoding of program data into
 * plane frames, and the settings frames applied to a SignContent. It also keeps content in a
 * folder. saveSignContent writes sign.json and then each program's index and data file, while
 * loadSignContent reads sign.json, clamps its values and collects programNN files until the first
 * missing index. finalCounts in the JSON are matched to programs by position.
 */
#include "sim/signcontent.h"

#include "project/regularfile.h"
#include "protocol/frames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace dotsign {

namespace {

// Unsigned, so bytes of 0x80 and above do not turn negative.
uint8_t byteAt(const QByteArray& bytes, int i)
{
    return static_cast<uint8_t>(bytes.at(i));
}

// A control frame counts only at its exact length, with the open tag first and the close tag where
// closeTagAt puts it for that length.
bool taggedControlFrame(const QByteArray& frame, int length)
{
    return frame.size() == length && frame.startsWith(kOpenTag) &&
           frame.mid(taggedframe::closeTagAt(length), kTagLength) == kCloseTag;
}

} // namespace

// Negative sizes become zero, giving an empty LED vector and a null image.
LedImage::LedImage(int w, int h) : width(std::max(0, w)), height(std::max(0, h))
{
    leds.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Off);
}

void LedImage::fill(uint8_t value)
{
    std::fill(leds.begin(), leds.end(), value);
}

// Reads through at(), so any part of the requested area outside this image comes out off. The
// result is always w x h, clamped to zero.
LedImage LedImage::copy(int x, int y, int w, int h) const
{
    LedImage out(w, h);
    for (int row = 0; row < out.height; ++row)
        for (int col = 0; col < out.width; ++col)
            out.set(col, row, at(x + col, y + row));
    return out;
}

void LedImage::blit(const LedImage& src, int x, int y)
{
    // Example: a 10-wide source at x = -3 on an 8-wide image gives x0 = 0 and x1 = 7, and column 0
    // takes the source's column 3.
    const int x0 = std::max(0, x), x1 = std::min(width, x + src.width);
    const int y0 = std::max(0, y), y1 = std::min(height, y + src.height);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            set(col, row, src.at(col - x, row - y));
}

QString LedImage::hash() const
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    // The size is hashed first, so images with the same LED bytes but a different shape still
    // differ.
    const int size[2] = {width, height};
    h.addData(QByteArrayView(reinterpret_cast<const char*>(size), sizeof size));
    h.addData(
        QByteArrayView(reinterpret_cast<const char*>(leds.data()), static_cast<qsizetype>(leds.size())));
    // The first 12 hex digits, that is 48 bits of the SHA-1 digest.
    return QString::fromLatin1(h.result().toHex().left(12));
}

QImage LedImage::toImage() const
{
    // At least 1x1, so a null image still yields a valid QImage.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::black);
    static const QRgb colours[4] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[at(x, y) & 3]);
    return image;
}

int frameByteCount(int screenWidth, int screenHeight, int colours)
{
    if (screenWidth < 8 || screenHeight <= 0)
        return 0;
    // Only whole bytes are counted. Example: 100 x 16 with two colours gives 12 * 16 * 2 = 384
    // bytes; columns 96..99 carry nothing.
    return (screenWidth / 8) * screenHeight * (colours == 2 ? 2 : 1);
}

std::vector<LedImage> decodeFrames(const QByteArray& data, int screenWidth, int screenHeight, int colours,
                                   int frameCount)
{
    std::vector<LedImage> frames;
    if (screenWidth <= 0 || screenHeight <= 0 || frameCount <= 0)
        return frames;
    const int rowBytes = screenWidth / 8;
    const int planes = colours == 2 ? 2 : 1;
    // pos runs on from one frame into the next, because frames follow one another in the data
    // without gaps.
    qsizetype pos = 0;
    for (int f = 0; f < frameCount; ++f) {
        LedImage frame(screenWidth, screenHeight);
        for (int y = 0; y < screenHeight; ++y) {
            for (int plane = 0; plane < planes; ++plane) {
                // The green plane ORs its bit into what the red plane set, so an LED lit in both
                // reads as Yellow.
                const uint8_t bit = plane == 0 ? LedImage::Red : LedImage::Green;
                for (int c = 0; c < rowBytes; ++c, ++pos) {
                    const uint8_t b = pos < data.size() ? byteAt(data, static_cast<int>(pos)) : 0;
                    // Bit 7 (0x80) lands on the byte's leftmost column, c * 8.
                    for (int k = 0; k < 8; ++k)
                        if (b & (0x80 >> k))
                            frame.set(c * 8 + k, y, frame.at(c * 8 + k, y) | bit);
                }
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool applyScreenSettingsFrame(SignContent& content, const QByteArray& frame)
{
    using namespace screenset;
    if (!taggedControlFrame(frame, kScreenSettingsLength))
        return false;
    // The width byte counts groups of 8 columns; the height byte is in rows. A colour type of 0
    // means one colour, and any other value means two.
    content.screenWidth = byteAt(frame, kWidth) * 8;
    content.screenHeight = byteAt(frame, kHeight);
    content.colours = byteAt(frame, kColourType) == 0 ? 1 : 2;
    content.powerTimer = PowerTimer{byteAt(frame, kPowerOn), byteAt(frame, kPowerOn + 1),
                                    byteAt(frame, kPowerOff), byteAt(frame, kPowerOff + 1)};
    content.brightness = BrightnessSchedule{byteAt(frame, kDayFrom),   byteAt(frame, kDayFrom + 1),
                                            byteAt(frame, kNightFrom), byteAt(frame, kNightFrom + 1),
                                            byteAt(frame, kDayLevel),  byteAt(frame, kNightLevel)};
    return true;
}

bool applyLightFrame(SignContent& content, const QByteArray& frame)
{
    using namespace lightframe;
    if (!taggedControlFrame(frame, kLightLength))
        return false;
    // The light frame replaces only the brightness schedule, and the timer frame below only the
    // power timer.
    content.brightness = BrightnessSchedule{byteAt(frame, kDayFrom),   byteAt(frame, kDayFrom + 1),
                                            byteAt(frame, kNightFrom), byteAt(frame, kNightFrom + 1),
                                            byteAt(frame, kDayLevel),  byteAt(frame, kNightLevel)};
    return true;
}

bool applyTimerFrame(SignContent& content, const QByteArray& frame)
{
    using namespace timerframe;
    if (!taggedControlFrame(frame, kTimerLength))
        return false;
    content.powerTimer = PowerTimer{byteAt(frame, kPowerOn), byteAt(frame, kPowerOn + 1),
                                    byteAt(frame, kPowerOff), byteAt(frame, kPowerOff + 1)};
    return true;
}

namespace {

QString programFile(const QString& dir, int n, const char* ext)
{
    // Numbers are zero-padded to two digits. Example: n = 3 with "data" gives program03.data.
    return QDir(dir).filePath(
        QStringLiteral("program%1.%2").arg(n, 2, 10, QLatin1Char('0')).arg(QLatin1String(ext)));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Succeeds only when the file opens, every byte is written and the flush works. WriteOnly
    // truncates an existing file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

std::optional<QByteArray> readFile(const QString& path, qint64 limit)
{
    // The limit caps how many bytes are accepted from the file.
    return readRegularFile(path, limit);
}

QJsonObject settingsJson(const SignContent& c)
{
    QJsonObject o{{QStringLiteral("screenWidth"), c.screenWidth},
                  {QStringLiteral("screenHeight"), c.screenHeight},
                  {QStringLiteral("colours"), c.colours},
                  {QStringLiteral("cardClass"), QString(QLatin1Char(c.cardClass))},
                  {QStringLiteral("powerOn"), c.powerOn},
                  {QStringLiteral("paused"), c.paused},
                  {QStringLiteral("border"), c.border}};
    // Written only when nonzero, and as a double because JSON numbers are doubles.
    if (c.clockOffsetMs != 0)
        o.insert(QStringLiteral("clockOffsetMs"), static_cast<double>(c.clockOffsetMs));
    QJsonArray finals;
    // One entry per program in order, which is how loadSignContent matches counts back to
    // programs.
    for (const StoredProgram& p : c.programs)
        finals.append(p.finalCount);
    o.insert(QStringLiteral("finalCounts"), finals);
    // Brightness and the timer are written only when set, so a missing key on load leaves them
    // unset.
    if (c.brightness) {
        const BrightnessSchedule& b = *c.brightness;
        o.insert(QStringLiteral("brightness"),
                 QJsonArray{b.dayHour, b.dayMinute, b.nightHour, b.nightMinute, b.dayLevel, b.nightLevel});
    }
    if (c.powerTimer) {
        const PowerTimer& t = *c.powerTimer;
        o.insert(QStringLiteral("powerTimer"), QJsonArray{t.onHour, t.onMinute, t.offHour, t.offMinute});
    }
    return o;
}

std::vector<int> intsOf(const QJsonValue& v)
{
    std::vector<int> out;
    // A missing or non-array value gives an empty list. Each element is clamped to -1..255, so -1
    // for "none" survives and a non-number reads as 0.
    for (const QJsonValue& x : v.toArray())
        out.push_back(std::clamp(x.toInt(), -1, 255));
    return out;
}

void readSettingsJson(SignContent& c, const QJsonObject& o)
{
    // The clamps match what the bytes can carry: 255 width units of 8 columns give 2040, and the
    // height byte gives 255.
    c.screenWidth = std::clamp(o.value(QStringLiteral("screenWidth")).toInt(), 0, 2040);
    c.screenHeight = std::clamp(o.value(QStringLiteral("screenHeight")).toInt(), 0, 255);
    c.colours = o.value(QStringLiteral("colours")).toInt(1) == 2 ? 2 : 1;
    const QString cls = o.value(QStringLiteral("cardClass")).toString(QStringLiteral("B"));
    // Anything other than exactly "A" or "C", including a missing key, gives 'B'.
    c.cardClass = cls == QLatin1String("A") || cls == QLatin1String("C") ? cls.at(0).toLatin1() : 'B';
    c.powerOn = o.value(QStringLiteral("powerOn")).toBool(true);
    c.paused = o.value(QStringLiteral("paused")).toBool(false);
    c.border = o.value(QStringLiteral("border")).toBool(false);
    // A century either way is far more than any card's clock is off.
    c.clockOffsetMs = static_cast<qint64>(
        std::clamp(o.value(QStringLiteral("clockOffsetMs")).toDouble(0), -3.2e12, 3.2e12));
    const std::vector<int> b = intsOf(o.value(QStringLiteral("brightness")));
    // An array of the wrong length leaves the schedule unset rather than half-filled.
    if (b.size() == 6)
        c.brightness = BrightnessSchedule{b[0], b[1], b[2], b[3], b[4], b[5]};
    const std::vector<int> t = intsOf(o.value(QStringLiteral("powerTimer")));
    if (t.size() == 4)
        c.powerTimer = PowerTimer{t[0], t[1], t[2], t[3]};
}

} // namespace

QString saveSignContent(const SignContent& content, const QString& dir)
{
    // Stops at the first failure, leaving whatever files were already written.
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot create %1").arg(dir);
    const QByteArray json = QJsonDocument(settingsJson(content)).toJson(QJsonDocument::Indented);
    if (!writeFile(QDir(dir).filePath(QStringLiteral("sign.json")), json))
        return QStringLiteral("cannot write sign.json in %1").arg(dir);
    for (int i = 0; i < content.programs.size(); ++i) {
        const StoredProgram& p = content.programs.at(i);
        if (!writeFile(programFile(dir, i + 1, "index"), p.index) ||
            !writeFile(programFile(dir, i + 1, "data"), p.data))
            return QStringLiteral("cannot write program %1 in %2").arg(i + 1).arg(dir);
    }
    return {};
}

std::optional<SignContent> loadSignContent(const QString& dir, QString* error)
{
    // Records the reason when the caller asked for one, and always yields nullopt.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // sign.json is read with a limit of 1 MiB (1 << 20 bytes).
    const auto json = readFile(QDir(dir).filePath(QStringLiteral("sign.json")), 1 << 20);
    if (!json)
        return fail(QStringLiteral("%1: no readable sign.json").arg(dir));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*json, &parseError);
    // Anything but a JSON object fails, including a valid array, and the parser's message is
    // reported.
    if (!doc.isObject())
        return fail(QStringLiteral("%1/sign.json: %2").arg(dir, parseError.errorString()));
    SignContent content;
    readSettingsJson(content, doc.object());
    const std::vector<int> finals = intsOf(doc.object().value(QStringLiteral("finalCounts")));
    // A card stores at most 16 programs; a data file is at most 255 blocks.
    for (int n = 1; n <= 16; ++n) {
        // The first missing index file ends the list, so program files must be numbered without
        // gaps from 01.
        const auto index = readFile(programFile(dir, n, "index"), 4096);
        if (!index)
            break;
        StoredProgram p;
        p.index = *index;
        // A missing data file leaves empty data, which decodeFrames turns into dark frames.
        p.data = readFile(programFile(dir, n, "data"), 255 * kBlockDataSize).value_or(QByteArray());
        // Programs beyond the stored list of counts get -1.
        p.finalCount = static_cast<size_t>(n - 1) < finals.size() ? finals[static_cast<size_t>(n - 1)] : -1;
        content.programs.append(p);
    }
    return content;
}

} // namespace dotsign
