/*
 * Turns a CardMemory into JSON and reads it back strictly, and loads and saves the virtual card's
 * file. cardMemoryJson writes frames as hex and block payloads as base64 in arrival order, and
 * writes each optional state only when it is set. parseCardMemory parses the text and hands the
 * object to Reader. Reader rejects the whole memory at the first field that breaks its layout and
 * records that field's name as the reason. loadCardMemory starts from a default memory for the
 * address, uses the file only when every part parses and otherwise renames it aside.
 * saveCardMemory writes through QSaveFile, so the old file stays until the commit.
 */
#include "sim/cardmemory.h"

#include "protocol/frames.h"
#include "sim/cardparser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace dotsign {

namespace {

// Format and version must match exactly on read; a file of any other version is refused, not
// converted.
constexpr char kFormat[] = "DotSign virtual card";
constexpr int kVersion = 1;
// A card holds at most 256 programs of at most 256 blocks: about 45 MB of
// JSON. Anything larger is not a card's memory.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// The brightness and clock fields hold only a frame's body, the bytes from the body start up to
// the close tag, so their lengths come from the full frame lengths.
constexpr int kBrightnessBody = taggedframe::closeTagAt(kLightLength) - taggedframe::kBody;
constexpr int kClockBody = taggedframe::closeTagAt(kTimerLength) - taggedframe::kBody;

QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// Strict hex: an odd length or a stray character is damage, not a shorter frame.
std::optional<QByteArray> fromHex(const QJsonValue& value)
{
    // A value that is not a JSON string reads as empty text, which passes as an empty array; a
    // missing required frame is therefore caught by the frame check, not here.
    const QByteArray text = value.toString().toLatin1();
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(text);
}

// A frame counts only when the parser sees a complete frame of the wanted kind starting at byte 0
// whose length equals the array's, so trailing bytes or a truncated frame are refused.
bool isFrame(const QByteArray& bytes, CardFrameKind kind)
{
    const CardParser::Result r = CardParser::matchStart(bytes);
    return r.match == CardParser::Match::Complete && r.kind == kind && r.length == bytes.size();
}

// Blocks are written in blockOrder, not by number, so reading the file back rebuilds the same
// order; a number without a payload is left out.
QJsonObject programJson(int number, const ProgramUpload& p)
{
    QJsonArray blocks;
    for (int block : p.blockOrder) {
        const auto it = p.blocks.find(block);
        if (it != p.blocks.end())
            blocks.append(QJsonObject{{QStringLiteral("block"), block},
                                      {QStringLiteral("data"), QString::fromLatin1(it->second.toBase64())}});
    }
    return QJsonObject{{QStringLiteral("number"), number},
                       {QStringLiteral("index"), hexOf(p.index)},
                       {QStringLiteral("blocks"), blocks},
                       {QStringLiteral("endCount"), p.endCount}};
}

// Every part is checked; the first that breaks its layout is the reason.
class Reader
{
public:
    // Holds a reference to the object, so the Reader must not outlive it; parseCardMemory keeps
    // both in one scope.
    explicit Reader(const QJsonObject& o) : m_o(o) {}

    // Checks run in a fixed order: format and version, address, frames, bodies, states, programs.
    // The first failure stops the rest, so why names only the earliest broken part.
    std::optional<CardMemory> read()
    {
        CardMemory m;
        if (m_o.value(QStringLiteral("format")).toString() != QLatin1String(kFormat) ||
            m_o.value(QStringLiteral("version")).toInt() != kVersion) {
            fail(QStringLiteral("not a virtual card file of version %1").arg(kVersion));
            return std::nullopt;
        }
        // A missing or non-numeric address reads as -1 and fails the 1 to 128 range.
        m.address = m_o.value(QStringLiteral("address")).toInt(-1);
        if (m.address < 1 || m.address > 128) {
            fail(QStringLiteral("address"));
            return std::nullopt;
        }
        // settings is required and must be a complete screen-settings frame. followed may be
        // empty. brightness and clock may be empty or exactly one body long.
        if (!frame(QStringLiteral("settings"), CardFrameKind::ScreenSettings, m.settings, false) ||
            !frame(QStringLiteral("followed"), CardFrameKind::ScreenSettings, m.followed, true) ||
            !body(QStringLiteral("brightness"), kBrightnessBody, m.brightness) ||
            !body(QStringLiteral("clock"), kClockBody, m.clock) || !states(m) || !programs(m))
            return std::nullopt;
        return m;
    }

    // Holds the key or part that broke after a failed read.
    QString why;

private:
    // Returns false so that each check can end with return fail(...).
    bool fail(const QString& reason)
    {
        why = reason;
        return false;
    }

    bool frame(const QString& key, CardFrameKind kind, QByteArray& out, bool optional)
    {
        const auto bytes = fromHex(m_o.value(key));
        if (bytes && ((optional && bytes->isEmpty()) || isFrame(*bytes, kind))) {
            out = *bytes;
            return true;
        }
        return fail(key);
    }

    bool body(const QString& key, int length, QByteArray& out)
    {
        const auto bytes = fromHex(m_o.value(key));
        if (bytes && (bytes->isEmpty() || bytes->size() == length)) {
            out = *bytes;
            return true;
        }
        return fail(key);
    }

    bool states(CardMemory& m)
    {
        // Null or absent leaves the state unset; otherwise only a JSON number from 0 to 255 is
        // accepted, so the string "1" fails.
        const auto byteState = [this](const char* key, std::optional<int>& out) {
            const QJsonValue v = m_o.value(QLatin1String(key));
            if (v.isNull() || v.isUndefined())
                return true;
            if (!v.isDouble() || v.toInt(-1) < 0 || v.toInt(-1) > 255)
                return false;
            out = v.toInt();
            return true;
        };
        if (!byteState("power", m.power) || !byteState("pause", m.pause))
            return fail(QStringLiteral("power or pause"));
        const QJsonValue border = m_o.value(QStringLiteral("border"));
        if (border.isBool())
            m.border = border.toBool();
        else if (!border.isNull() && !border.isUndefined())
            return fail(QStringLiteral("border"));
        const QJsonValue offset = m_o.value(QStringLiteral("clockOffsetMs"));
        // An offset of 3.2e12 ms or more in either direction is damage; the cast truncates any
        // fraction toward zero.
        if (offset.isDouble() && std::abs(offset.toDouble()) < 3.2e12) // a century either way
            m.clockOffsetMs = static_cast<qint64>(offset.toDouble());
        else if (!offset.isNull() && !offset.isUndefined())
            return fail(QStringLiteral("clockOffsetMs"));
        return true;
    }

    bool programs(CardMemory& m)
    {
        // A missing programs key reads as an empty array and gives a card with no programs.
        for (const QJsonValue& v : m_o.value(QStringLiteral("programs")).toArray()) {
            const QJsonObject p = v.toObject();
            const int number = p.value(QStringLiteral("number")).toInt(-1);
            ProgramUpload upload;
            const auto index = fromHex(p.value(QStringLiteral("index")));
            // A missing number reads as -1 and fails. A repeated number also fails instead of
            // replacing the earlier program.
            if (number < 1 || number > 256 || m.programs.count(number) || !index ||
                !isFrame(*index, CardFrameKind::ProgramIndex))
                return fail(QStringLiteral("program %1").arg(number));
            upload.index = *index;
            // A missing endCount reads as -1, the same as ProgramUpload's default; values above
            // 255 are clamped rather than refused.
            upload.endCount = std::clamp(p.value(QStringLiteral("endCount")).toInt(-1), -1, 255);
            for (const QJsonValue& b : p.value(QStringLiteral("blocks")).toArray()) {
                const int block = b.toObject().value(QStringLiteral("block")).toInt(-1);
                const QByteArray data =
                    QByteArray::fromBase64(b.toObject().value(QStringLiteral("data")).toString().toLatin1());
                // The decoded size is the real check: data that does not decode to exactly
                // kBlockDataSize bytes is refused, whatever its text looked like.
                if (block < 0 || block > 255 || data.size() != kBlockDataSize)
                    return fail(QStringLiteral("program %1 block %2").arg(number).arg(block));
                // A block number repeated in the list replaces the stored payload but is appended
                // to blockOrder a second time.
                upload.blocks[block] = data;
                upload.blockOrder.push_back(block);
            }
            m.programs[number] = upload;
        }
        return true;
    }

    const QJsonObject& m_o;
};

} // namespace

QByteArray defaultCardSettings(int address)
{
    ScreenRecord s;
    s.cardAddress = address;
    s.baudRate = 9600;
    s.refreshRate = 100;
    s.screenWidth = 128;
    s.screenHeight = 32;
    s.dataLogic = 1;
    s.oeLogic = 1;
    // Until it is told otherwise the card lights its LEDs fully; its settings
    // read back say so.
    HardwareSettings hw;
    hw.dayBrightness = hw.nightBrightness = 200;
    return screenSettingsFrame(s, hw);
}

// Optional states are written only when set, so reading the output leaves them unset again; a
// power of 0 is still written, because the test is on the optional, not on its value.
QByteArray cardMemoryJson(const CardMemory& m)
{
    QJsonObject o{{QStringLiteral("format"), QLatin1String(kFormat)},
                  {QStringLiteral("version"), kVersion},
                  {QStringLiteral("address"), m.address},
                  {QStringLiteral("settings"), hexOf(m.settings)},
                  {QStringLiteral("followed"), hexOf(m.followed)},
                  {QStringLiteral("brightness"), hexOf(m.brightness)},
                  {QStringLiteral("clock"), hexOf(m.clock)}};
    // Written as a double; doubles hold integers exactly up to 2^53, far beyond the century bound
    // that Reader allows.
    if (m.clockOffsetMs)
        o.insert(QStringLiteral("clockOffsetMs"), static_cast<double>(*m.clockOffsetMs));
    if (m.power)
        o.insert(QStringLiteral("power"), *m.power);
    if (m.pause)
        o.insert(QStringLiteral("pause"), *m.pause);
    if (m.border)
        o.insert(QStringLiteral("border"), *m.border);
    QJsonArray programs;
    for (const auto& [number, upload] : m.programs)
        programs.append(programJson(number, upload));
    o.insert(QStringLiteral("programs"), programs);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<CardMemory> parseCardMemory(const QByteArray& json, QString* why)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A null document means the text was not JSON, and the parser's message becomes the reason;
    // valid JSON of another shape, such as an array, gets its own reason.
    if (!doc.isObject()) {
        if (why)
            *why = doc.isNull() ? error.errorString() : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    Reader reader(o);
    auto memory = reader.read();
    if (!memory && why)
        *why = reader.why;
    return memory;
}

LoadedMemory loadCardMemory(const QString& path, int address)
{
    // Starts as state New with the default settings for the address, so a missing file returns a
    // usable empty card.
    LoadedMemory loaded;
    loaded.memory.address = address;
    loaded.memory.settings = defaultCardSettings(address);
    QFile file(path);
    if (!file.exists())
        return loaded;
    std::optional<CardMemory> memory;
    // A failed open, an oversized file and a failed parse all end as Damaged, with the reason
    // filled in.
    if (!file.open(QIODevice::ReadOnly))
        loaded.reason = file.errorString();
    else if (file.size() > kMaxFileBytes)
        loaded.reason = QStringLiteral("%1 bytes").arg(file.size());
    else
        memory = parseCardMemory(file.readAll(), &loaded.reason);
    file.close();
    if (memory) {
        loaded.state = StoreState::Loaded;
        // The parsed memory replaces the default completely, including its address; the address
        // argument applies only when there is no usable file.
        loaded.memory = *memory;
        return loaded;
    }
    // Kept for whoever wants to look at it; the next save writes a new file.
    const QString aside = path + QStringLiteral(".damaged");
    // Any earlier .damaged file is removed first, because QFile::rename does not overwrite an
    // existing target.
    QFile::remove(aside);
    QFile::rename(path, aside);
    loaded.state = StoreState::Damaged;
    return loaded;
}

Status saveCardMemory(const CardMemory& memory, const QString& path)
{
    // QSaveFile writes to a temporary file and replaces path only on commit; a short write or a
    // failed commit leaves the old file and returns the file's error string.
    QSaveFile file(path);
    const QByteArray bytes = cardMemoryJson(memory);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

// Unlike loadCardMemory, this neither parses nor moves the file; a missing or unopenable file
// gives nothing.
std::optional<QByteArray> readCardMemoryBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    return file.read(kMaxFileBytes + 1);
}

// For example, /work/shop.sign.json gives /work/shop.sign.virtualcard, because completeBaseName
// drops only the last suffix.
QString virtualCardStorePath(const QString& projectFile)
{
    const QFileInfo project(projectFile);
    return project.dir().filePath(project.completeBaseName() + QStringLiteral(".virtualcard"));
}

} // namespace dotsign
