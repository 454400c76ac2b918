/*
 * Decodes an exported disk file into an ExportFile. The file holds hex-text records for a header,
 * an optional screen-settings frame and, for each program, an index frame and its data blocks,
 * followed by a raw end marker. Decoder walks the file once with m_pos as its cursor. Each record
 * is decoded from hex and checked byte by byte against its expected layout, and each mismatch
 * becomes an ExportIssue at its file offset without stopping the decode. Reading stops when a
 * record or an end marker is cut short, or when a record holds a non-hex character; if the screen
 * size is still unknown at the end, it is inferred from the program zones.
 */
#include "sim/exportdecode.h"

#include "project/regularfile.h"
#include "protocol/diskrecords.h"
#include "protocol/frames.h"
#include "protocol/programframes.h"
#include "sim/playerindex.h"

#include <QFile>
#include <algorithm>
#include <optional>

namespace dotsign {

namespace {

constexpr int kBlockData = kBlockDataSize;
constexpr int kMarkerLength = endmarker::kLength;

// Accepts both letter cases and returns -1 for anything else; the block loop uses -1 to find where
// hex text ends.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// For example, 10 gives "0x0A".
QString hexByte(uint8_t b)
{
    return QStringLiteral("0x") + QString::number(b, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

class Decoder
{
public:
    explicit Decoder(const QByteArray& file, ExportFile& out) : m_file(file), m_out(out) {}

    void run();

private:
    std::optional<QByteArray> hexRecord(int length, const QString& what);
    void expectBytes(const QByteArray& record, qint64 start, int stride, int offset,
                     const QByteArray& expected, const QString& what);
    void expectByte(const QByteArray& record, qint64 start, int stride, int offset, int expected,
                    const QString& what);
    void issue(qint64 offset, const QString& message, bool error = true)
    {
        m_out.issues.push_back(ExportIssue{offset, message, error});
    }
    bool readProgram(int k);
    void checkTags(const QByteArray& record, qint64 start, uint8_t kind, int closeAt, const QString& what);
    bool readMarker(int n, int lastBlock);
    void inferScreen();

    const QByteArray& m_file;
    ExportFile& m_out;
    qint64 m_pos = 0;
};

// Each byte takes two characters, so a 4-byte record needs 8 characters from m_pos. m_pos moves
// only on success, and every offset in an issue is a character offset in the file.
std::optional<QByteArray> Decoder::hexRecord(int length, const QString& what)
{
    if (m_pos + 2 * qint64(length) > m_file.size()) {
        issue(m_file.size(), QStringLiteral("%1 cut short: the file ends after %2 of %3 characters")
                                 .arg(what)
                                 .arg(m_file.size() - m_pos)
                                 .arg(2 * length));
        return std::nullopt;
    }
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i) {
        const qint64 at = m_pos + 2 * i;
        const int hi = hexValue(m_file.at(at)), lo = hexValue(m_file.at(at + 1));
        if (hi < 0 || lo < 0) {
            // Points at the exact bad character of the pair.
            const qint64 bad = hi < 0 ? at : at + 1;
            issue(bad, QStringLiteral("%1: byte %2 is not a hexadecimal digit")
                           .arg(what, hexByte(static_cast<uint8_t>(m_file.at(bad)))));
            return std::nullopt;
        }
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    m_pos += 2 * qint64(length);
    return bytes;
}

// Reports only the first mismatching byte of a run, so one damaged tag gives one issue. The offset
// is start plus stride times the byte index: stride 2 for hex records and 1 for the raw marker.
// For example, byte 5 of a hex record starting at 100 is at offset 110.
void Decoder::expectBytes(const QByteArray& record, qint64 start, int stride, int offset,
                          const QByteArray& expected, const QString& what)
{
    for (int i = 0; i < expected.size(); ++i)
        if (record.at(offset + i) != expected.at(i)) {
            issue(start + stride * qint64(offset + i),
                  QStringLiteral("%1: byte %2 is %3, expected %4")
                      .arg(what)
                      .arg(offset + i)
                      .arg(hexByte(static_cast<uint8_t>(record.at(offset + i))),
                           hexByte(static_cast<uint8_t>(expected.at(i)))));
            return;
        }
}

void Decoder::expectByte(const QByteArray& record, qint64 start, int stride, int offset, int expected,
                         const QString& what)
{
    expectBytes(record, start, stride, offset, QByteArray(1, static_cast<char>(expected & 0xFF)), what);
}

void Decoder::checkTags(const QByteArray& record, qint64 start, uint8_t kind, int closeAt,
                        const QString& what)
{
    // Checks the open tag, the kind, the close tag, the kind repeated after it and the final
    // trailer.
    expectBytes(record, start, 2, 0, QByteArray(kOpenTag, kTagLength), what);
    expectByte(record, start, 2, taggedframe::kKind, kind, what);
    expectBytes(record, start, 2, closeAt, QByteArray(kCloseTag, kTagLength), what);
    expectByte(record, start, 2, closeAt + kTagLength, kind, what);
    expectByte(record, start, 2, closeAt + kTagLength + 1, datablock::kTrailer, what);
}

void Decoder::run()
{
    using namespace diskheader;
    const auto header = hexRecord(kLength, QStringLiteral("header"));
    if (!header)
        return;
    m_out.address = static_cast<uint8_t>(header->at(kAddress));
    m_out.programCount = static_cast<uint8_t>(header->at(kProgramCount));
    const uint8_t border = static_cast<uint8_t>(header->at(kBorder));
    const uint8_t mode = static_cast<uint8_t>(header->at(kUsbMode));
    // Bad bytes are reported but still decoded: anything other than kYes means no border, and
    // anything other than kNo means USB disk mode, so a settings record is then expected.
    if (border != kNo && border != kYes)
        issue(2 * kBorder,
              QStringLiteral("header: border byte %1 is neither 0x30 nor 0x31").arg(hexByte(border)));
    if (mode != kNo && mode != kYes)
        issue(2 * kUsbMode,
              QStringLiteral("header: mode byte %1 is neither 0x30 nor 0x31").arg(hexByte(mode)));
    m_out.border = border == kYes;
    m_out.content.border = m_out.border;
    m_out.usbDiskMode = mode == kNo ? 0 : 1;
    if (m_out.usbDiskMode) {
        const qint64 start = m_pos;
        const auto settings = hexRecord(kScreenSettingsLength, QStringLiteral("screen settings"));
        if (!settings)
            return;
        m_out.settingsFrame = *settings;
        // The frame is kept even when its tags are wrong; the content then keeps its size and may
        // be inferred later.
        if (!applyScreenSettingsFrame(m_out.content, *settings))
            issue(start, QStringLiteral("screen settings: tags missing, settings not used"));
    }
    int k = 0;
    // k counts the programs fully read, end marker included; reading stops at the end of the file
    // or at the first failure.
    while (m_pos < m_file.size() && readProgram(k))
        ++k;
    if (k != m_out.programCount)
        issue(
            2 * kProgramCount,
            QStringLiteral("header announces %1 programs, the file holds %2").arg(m_out.programCount).arg(k));
    // Both a missing settings record and settings that gave no usable size lead to inference.
    if (m_out.content.screenWidth <= 0 || m_out.content.screenHeight <= 0)
        inferScreen();
}

bool Decoder::readProgram(int k)
{
    const int n = k + 1;
    const QString what = QStringLiteral("program %1 index").arg(n);
    const qint64 start = m_pos;
    const auto index = hexRecord(kProgramIndexLength, what);
    if (!index)
        return false;
    checkTags(*index, start, kKindIndex, indexframe::kCloseTag, what);
    // The index frame numbers programs from 0, while blocks and markers use n, which counts from
    // 1.
    expectByte(*index, start, 2, indexframe::kProgramIndex, k, what);
    StoredProgram program;
    program.index = *index;
    // Data blocks are numbered from 2: three blocks are numbered 2, 3 and 4, and readMarker gets
    // 4; a program with no blocks passes 1.
    int block = 1;
    // Another data block is taken while the next character is a hex digit; anything else is
    // treated as the start of the end marker.
    while (m_pos < m_file.size() && hexValue(m_file.at(m_pos)) >= 0) {
        ++block;
        const QString bw = QStringLiteral("program %1 block %2").arg(n).arg(block);
        const qint64 bstart = m_pos;
        const auto bytes = hexRecord(kDataBlockLength, bw);
        // A cut-short block drops the whole program, because it is appended only after the loop.
        if (!bytes)
            return false;
        checkTags(*bytes, bstart, kKindData, datablock::kCloseTag, bw);
        expectByte(*bytes, bstart, 2, taggedframe::kAddress, kDiskBlockAddress, bw);
        expectByte(*bytes, bstart, 2, datablock::kProgram, n, bw);
        expectByte(*bytes, bstart, 2, datablock::kBlock, block, bw);
        // Only the payload is kept; the block's tags and header bytes are dropped.
        program.data.append(bytes->mid(datablock::kData, kBlockData));
    }
    // Appended before the marker is read, so readMarker can set finalCount on last().
    m_out.content.programs.append(program);
    return readMarker(n, block);
}

bool Decoder::readMarker(int n, int lastBlock)
{
    const QString what = QStringLiteral("program %1 end marker").arg(n);
    if (m_pos + kMarkerLength > m_file.size()) {
        issue(m_pos, QStringLiteral("%1 cut short: %2 of %3 bytes")
                         .arg(what)
                         .arg(m_file.size() - m_pos)
                         .arg(kMarkerLength));
        // The program stays in content with finalCount -1, but run's count leaves it out because
        // this returns false.
        m_out.content.programs.last().finalCount = -1;
        return false;
    }
    // The marker is raw bytes, not hex, which is why its checks use stride 1.
    const QByteArray marker = m_file.mid(m_pos, kMarkerLength);
    const qint64 start = m_pos;
    m_pos += kMarkerLength;
    using namespace endmarker;
    expectBytes(marker, start, 1, 0, QByteArray(kProgram, static_cast<char>(kFill)), what);
    expectByte(marker, start, 1, kProgram, n, what);
    // The count rounds the last block number up to a multiple of 8, once.
    expectByte(marker, start, 1, kCount, finalBlockCount(lastBlock), what);
    expectBytes(marker, start, 1, kCount + 1, QByteArray(kTailStart - kCount - 1, static_cast<char>(kFill)),
                what);
    expectBytes(marker, start, 1, kTailStart, QByteArray(kLength - kTailStart, static_cast<char>(kTail)),
                what);
    // Stores the count found in the file, even when it differs from the expected value.
    m_out.content.programs.last().finalCount = static_cast<uint8_t>(marker.at(kCount));
    return true;
}

// Without the settings record the file does not say how big the screen is:
// the zones tile it, so their far edges give the size; two colours when the
// data holds twice the rows one colour would need.
void Decoder::inferScreen()
{
    SignContent& c = m_out.content;
    std::vector<ProgramIndex> indices;
    for (const StoredProgram& p : c.programs)
        if (const auto index = parseProgramIndex(p.index, 0, 0)) {
            indices.push_back(*index);
            for (int s : index->usedSlots()) {
                const IndexZone& z = index->zone(s);
                c.screenWidth = std::max(c.screenWidth, z.x + z.width);
                c.screenHeight = std::max(c.screenHeight, z.y + z.height);
            }
        }
    // The inferred size is capped at 2040 by 255.
    c.screenWidth = std::min(c.screenWidth, 2040);
    c.screenHeight = std::min(c.screenHeight, 255);
    c.colours = 1;
    // Each index is parsed again with the inferred size so that its frame count matches it. For
    // example, with 512-byte blocks, one colour needing 1000 bytes takes 2 blocks and two colours
    // take 4, so a program holding 4 blocks gives two colours.
    for (size_t i = 0; i < indices.size(); ++i) {
        const auto index =
            parseProgramIndex(c.programs[static_cast<int>(i)].index, c.screenWidth, c.screenHeight);
        const qint64 single =
            qint64(index ? index->frameCount() : 0) * frameByteCount(c.screenWidth, c.screenHeight, 1);
        const qint64 blocks = c.programs[static_cast<int>(i)].data.size() / kBlockData;
        const auto blocksFor = [](qint64 bytes) { return (bytes + kBlockData - 1) / kBlockData; };
        if (single > 0 && blocksFor(2 * single) == blocks && blocksFor(single) != blocks)
            c.colours = 2;
    }
    // Recorded as a warning, not an error, since the content stays usable.
    issue(0,
          QStringLiteral(
              "no screen settings in the file: taken as %1 x %2, %3 colour(s) from the zones and data")
              .arg(c.screenWidth)
              .arg(c.screenHeight)
              .arg(c.colours),
          false);
}

} // namespace

bool ExportFile::hasErrors() const
{
    // Warnings, such as the inferred screen size, do not count.
    return std::any_of(issues.begin(), issues.end(), [](const ExportIssue& i) { return i.error; });
}

ExportFile decodeExportFile(const QByteArray& file)
{
    ExportFile out;
    // The Decoder holds references to file and out, which both outlive it within this call.
    Decoder(file, out).run();
    return out;
}

std::optional<ExportFile> readExportFile(const QString& path, QString* error)
{
    // Sixteen programs of 255 blocks are about 4.4 MB of text.
    constexpr qint64 kLimit = 64 << 20;
    // Gives nothing, with error set, when the file cannot be read or exceeds the limit; a file
    // that reads is always decoded, and any damage shows up as issues.
    const std::optional<QByteArray> bytes = readRegularFile(path, kLimit, error);
    if (!bytes)
        return std::nullopt;
    return decodeExportFile(*bytes);
}

} // namespace dotsign
