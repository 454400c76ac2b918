/*
 * Turns a rendered screen (ScreenContent) into one little-endian binary block and reads it back
 * with strict checks. encodeContent writes a fixed header (magic, version, lengths, digest,
 * counts), an optional fault section, then for each program a small header, the index fields of
 * its record and zones, and its frame stream. decodeContent uses ContentReader, which walks the
 * same layout section by section and stops at the first inconsistency with a translated message.
 * The checks are that the total length is exact, programs are numbered 1, 2, 3…, stream lengths
 * match their shapes, dates and times are real, reserved bytes are zero, and the program count
 * agrees with the fault. Last, the digest recomputed from the decoded content must equal the
 * stored one. Writer and reader share the offset constants and the zone field table, so a change
 * to either side must be made to both.
 */
#include "download/contentformat.h"

#include "project/gbk.h"
#include "project/scheduletext.h"

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

namespace dotsign {

using namespace contentformat;

namespace {

// The zone fields in the order they are stored.
const std::array<int ZoneRecord::*, kZoneIntFields>& zoneIntFields()
{
    // Writer and reader both walk this table, so its order is the stored order; reordering or
    // adding an entry changes the format for every existing block.
    static const std::array<int ZoneRecord::*, kZoneIntFields> fields = {
        &ZoneRecord::zoneFlag,       &ZoneRecord::zoneType,        &ZoneRecord::zoneX,
        &ZoneRecord::zoneY,          &ZoneRecord::zoneWidth,       &ZoneRecord::zoneHeight,
        &ZoneRecord::zoneInfoHeight, &ZoneRecord::zoneEffect,      &ZoneRecord::zoneSpeed,
        &ZoneRecord::zoneStay,       &ZoneRecord::zoneClearFirst,  &ZoneRecord::zoneFont,
        &ZoneRecord::zoneFontSize,   &ZoneRecord::zoneColour,      &ZoneRecord::clockStyle,
        &ZoneRecord::zoneInfoY,      &ZoneRecord::clockWeekPos,    &ZoneRecord::clockTimePos,
        &ZoneRecord::clockOptions,   &ZoneRecord::clockYearFormat, &ZoneRecord::clockMultiLine,
        &ZoneRecord::clockYearX,     &ZoneRecord::clockYearY,      &ZoneRecord::clockMonthX,
        &ZoneRecord::clockMonthY,    &ZoneRecord::clockDayX,       &ZoneRecord::clockDayY,
        &ZoneRecord::clockHourX,     &ZoneRecord::clockHourY,      &ZoneRecord::clockMinuteX,
        &ZoneRecord::clockMinuteY,   &ZoneRecord::clockSecondX,    &ZoneRecord::clockSecondY,
        &ZoneRecord::clockWeekX,     &ZoneRecord::clockWeekY};
    return fields;
}

// ---- writing ----

template <typename T> void put(QByteArray& bytes, int at, T value)
{
    // Overwrites bytes already present at the offset; the buffer must have been sized beforehand.
    qToLittleEndian(value, bytes.data() + at);
}

void putDate(QByteArray& bytes, int at, const QString& text)
{
    // A text that is no date (never in a rendered content) is written as
    // 0-0-0, which no reader takes.
    const QDate date = parseScheduleDate(text).value_or(QDate());
    put<uint16_t>(bytes, at, static_cast<uint16_t>(date.isValid() ? date.year() : 0));
    // An invalid date stores year, month and day as 0, and readDate refuses that.
    put<uint8_t>(bytes, at + 2, static_cast<uint8_t>(date.isValid() ? date.month() : 0));
    put<uint8_t>(bytes, at + 3, static_cast<uint8_t>(date.isValid() ? date.day() : 0));
}

void putTime(QByteArray& bytes, int at, const QString& text)
{
    const QTime time = parseScheduleTime(text).value_or(QTime());
    // An unreadable time is stored as 0xFF for hour and minute; readTime refuses any hour above 23
    // or minute above 59, so such a block never reads back.
    put<uint8_t>(bytes, at, static_cast<uint8_t>(time.isValid() ? time.hour() : 0xFF));
    put<uint8_t>(bytes, at + 1, static_cast<uint8_t>(time.isValid() ? time.minute() : 0xFF));
}

QByteArray indexFields(const ProgramRecord& p)
{
    // Zero-filled, so every byte not written below, including the three after each fixed-text
    // count, stays 0; the reader requires those to be 0.
    QByteArray b(kIndexFieldsLength, '\0');
    put<int32_t>(b, kLayoutTemplateAt, p.layoutTemplate);
    put<int32_t>(b, kZoneCountAt, p.zoneCount);
    put<int32_t>(b, kPlayModeAt, p.playMode);
    put<int32_t>(b, kTimedPlayAt, p.timedPlay);
    put<int32_t>(b, kVoiceGenderAt, p.voiceGender);
    putDate(b, kStartDateAt, p.startDate);
    putDate(b, kEndDateAt, p.endDate);
    for (int i = 0; i < 7; ++i)
        put<int32_t>(b, kWeekdaysAt + 4 * i, p.weekdays[size_t(i)]);
    for (int i = 0; i < 5; ++i) {
        putTime(b, kSlotStartAt + 2 * i, p.slotStart[size_t(i)]);
        putTime(b, kSlotStopAt + 2 * i, p.slotStop[size_t(i)]);
        put<int32_t>(b, kSlotVolumeAt + 4 * i, p.slotVolume[size_t(i)]);
    }
    // Zone blocks follow the program fields back to back: slot 3 starts at kProgramFieldsLength +
    // 2 × kZoneFieldsLength.
    for (int slot = 1; slot <= kZoneSlots; ++slot) {
        const ZoneRecord& z = p.zone(slot);
        const int at = kProgramFieldsLength + (slot - 1) * kZoneFieldsLength;
        for (int i = 0; i < kZoneIntFields; ++i)
            put<int32_t>(b, at + 4 * i, z.*zoneIntFields()[size_t(i)]);
        // Only the low byte of the text's GBK length is kept; the text itself is not stored.
        put<uint8_t>(b, at + kFixedTextBytesAt, static_cast<uint8_t>(toGbk(z.clockFixedText).size() & 0xFF));
    }
    return b;
}

QByteArray programBytes(const ProgramContent& program)
{
    const ProgramShape& shape = program.stream.shape;
    QByteArray head(kProgramHeaderLength, '\0');
    // Narrowed to the field widths: a program number is one byte, and the frames, rows and bytes
    // per row are 16 bits each.
    put<uint8_t>(head, kNumberAt, static_cast<uint8_t>(program.number));
    put<uint8_t>(head, kColoursAt, static_cast<uint8_t>(shape.colours));
    put<uint16_t>(head, kFramesAt, static_cast<uint16_t>(shape.frames));
    put<uint16_t>(head, kRowsAt, static_cast<uint16_t>(shape.rows));
    put<uint16_t>(head, kBytesPerRowAt, static_cast<uint16_t>(shape.bytesPerRow));
    put<uint32_t>(head, kStreamLengthAt, static_cast<uint32_t>(program.stream.bytes.size()));
    // The order here (header, index fields, stream) is the order readProgram expects.
    return head + indexFields(program.record) + program.stream.bytes;
}

QByteArray faultBytes(const ProgramFault& fault)
{
    // Both fit the section's 16-bit length; names and details are a line or two.
    const QByteArray name = fault.programName.toUtf8().left(kMostFaultText);
    const QByteArray detail = fault.detail.toUtf8().left(kMostFaultText);
    QByteArray b(kFaultFixedLength, '\0');
    put<uint8_t>(b, kFaultKindAt, static_cast<uint8_t>(fault.kind));
    put<uint8_t>(b, kFaultProgramAt, static_cast<uint8_t>(fault.program));
    put<uint16_t>(b, kFaultNameLengthAt, static_cast<uint16_t>(name.size()));
    put<uint16_t>(b, kFaultDetailLengthAt, static_cast<uint16_t>(detail.size()));
    // The two length fields let the reader split name from detail.
    return b + name + detail;
}

// ---- reading ----

// Reads what the bytes hold, section by section; the first fault stops it.
class ContentReader
{
    // Supplies tr() with the context "ContentFormat" for the error messages.
    Q_DECLARE_TR_FUNCTIONS(ContentFormat)

public:
    explicit ContentReader(const QByteArray& bytes) : m_bytes(bytes) {}

    std::optional<ScreenContent> read();
    const QString& error() const { return m_error; }

private:
    // No bounds check here; every caller has checked with have() or the header length first.
    template <typename T> T get(qsizetype at) const { return qFromLittleEndian<T>(m_bytes.constData() + at); }
    bool fail(const QString& message)
    {
        m_error = message;
        return false;
    }
    bool failTruncated() { return fail(tr("内容不完整：在第 %1 字节处就结束了。").arg(m_bytes.size())); }
    // Written as a subtraction from the remaining size so that m_at + length cannot overflow.
    bool have(qsizetype length) const { return length <= m_bytes.size() - m_at; }

    bool readHeader();
    bool readFault(int length);
    bool readProgram(int k);
    bool readIndexFields(ProgramRecord& p, int n);
    bool readDate(qsizetype at, QString& text, int n);
    bool readTime(qsizetype at, QString& text, int n);
    bool readText(qsizetype at, qsizetype length, QString& text);
    bool checkCounts();

    // A reference: the reader must not outlive the bytes it was given.
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    ScreenContent m_content;
    QByteArray m_digest;
    // The number of programs stored in the block, as opposed to m_content.programCount, the
    // screen's own count; checkCounts compares the two.
    int m_programs = 0;
    QString m_error;
};

std::optional<ScreenContent> ContentReader::read()
{
    if (!readHeader())
        return std::nullopt;
    for (int k = 0; k < m_programs; ++k)
        if (!readProgram(k))
            return std::nullopt;
    // Every byte must belong to a section; trailing bytes are refused.
    if (m_at != m_bytes.size()) {
        fail(tr("内容的长度不对：最后一个节目在第 %1 字节处结束，内容有 %2 字节。")
                 .arg(m_at)
                 .arg(m_bytes.size()));
        return std::nullopt;
    }
    if (!checkCounts())
        return std::nullopt;
    // The digest is recomputed from the decoded content, so a block whose fields were altered
    // consistently is still refused unless the digest was changed to match.
    if (QByteArray::fromHex(m_content.digest()) != m_digest) {
        fail(tr("内容的校验值不对：内容已损坏或被改动。"));
        return std::nullopt;
    }
    return std::move(m_content);
}

bool ContentReader::readHeader()
{
    // Guarantees every fixed header field read below lies inside the bytes.
    if (m_bytes.size() < kHeaderLength)
        return failTruncated();
    if (std::memcmp(m_bytes.constData() + kMagicAt, kMagic, sizeof(kMagic)) != 0)
        return fail(tr("这不是 DotSign 的节目内容（文件头不对）。"));
    if (const int version = get<uint16_t>(kVersionAt); version != kVersion)
        return fail(tr("节目内容的格式版本是 %1，本软件只能读版本 %2。").arg(version).arg(kVersion));
    if (get<uint16_t>(kHeaderLengthAt) != kHeaderLength)
        return fail(tr("节目内容的头部长度不对。"));
    // Read into qint64 so the comparisons with the byte count do not mix signed and unsigned
    // widths.
    const qint64 total = get<uint32_t>(kTotalLengthAt);
    if (total > kMostLength)
        return fail(tr("节目内容有 %1 字节，超出了显示屏能容纳的大小。").arg(total));
    // The stated total must equal the actual size in both directions: a shorter block is reported
    // as incomplete and a longer one as the wrong length.
    if (total > m_bytes.size())
        return fail(tr("内容不完整：应有 %1 字节，只有 %2 字节。").arg(total).arg(m_bytes.size()));
    if (total < m_bytes.size())
        return fail(tr("内容的长度不对：头部说 %1 字节，内容有 %2 字节。").arg(total).arg(m_bytes.size()));
    m_digest = m_bytes.mid(kDigestAt, kDigestLength);
    // Stored as a signed value; checkCounts clamps it into 0..kMaxPrograms before comparing.
    m_content.programCount = get<int32_t>(kProgramCountAt);
    m_content.firstWord = get<int32_t>(kFirstWordAt);
    m_programs = get<uint16_t>(kProgramsAt);
    if (m_programs > kMaxPrograms)
        return fail(tr("节目内容有 %1 个节目，最多只能有 %2 个。").arg(m_programs).arg(kMaxPrograms));
    // Any bits in the reserved field come from a format this version does not know, so they are
    // refused.
    if (get<uint32_t>(kReservedAt) != 0)
        return fail(tr("节目内容的头部有本版本不认识的内容。"));
    m_at = kHeaderLength;
    const int faultLength = get<uint16_t>(kFaultLengthAt);
    // A fault length of 0 means the block carries no fault section.
    return faultLength == 0 || readFault(faultLength);
}

bool ContentReader::readFault(int length)
{
    if (!have(length))
        return failTruncated();
    // Refused before any field is read, so the offsets below stay inside the section.
    if (length < kFaultFixedLength)
        return fail(tr("节目内容中停止发送的原因不完整。"));
    const int kind = get<uint8_t>(m_at + kFaultKindAt);
    // Kinds above ScreenWithoutSize are not known to this version.
    if (kind > ProgramFault::ScreenWithoutSize)
        return fail(tr("节目内容中停止发送的原因（%1）本版本不认识。").arg(kind));
    const int nameLength = get<uint16_t>(m_at + kFaultNameLengthAt);
    const int detailLength = get<uint16_t>(m_at + kFaultDetailLengthAt);
    // The fixed part and both texts must fill the section exactly, and each text is held to the
    // same limit the writer uses.
    if (kFaultFixedLength + nameLength + detailLength != length || nameLength > kMostFaultText ||
        detailLength > kMostFaultText)
        return fail(tr("节目内容中停止发送的原因长度不对。"));
    ProgramFault fault{static_cast<ProgramFault::Kind>(kind), get<uint8_t>(m_at + kFaultProgramAt), {}, {}};
    if (!readText(m_at + kFaultTextAt, nameLength, fault.programName) ||
        !readText(m_at + kFaultTextAt + nameLength, detailLength, fault.detail))
        return false;
    m_content.fault = fault;
    m_at += length;
    return true;
}

bool ContentReader::readText(qsizetype at, qsizetype length, QString& text)
{
    const QByteArray bytes = m_bytes.mid(at, length);
    // Invalid UTF-8 decodes to replacement characters, which encode to other bytes, so the
    // comparison below catches it.
    text = QString::fromUtf8(bytes);
    // Only texts that read back to the same bytes, so the content re-encodes as it was.
    if (text.toUtf8() != bytes)
        return fail(tr("节目内容中的文字不是 UTF-8。"));
    return true;
}

bool ContentReader::readProgram(int k)
{
    // Covers the program header and all the index fields, so readIndexFields can read without
    // further checks; the stream itself is checked once its length is known.
    if (!have(kStreamAt))
        return failTruncated();
    ProgramContent program;
    program.number = get<uint8_t>(m_at + kNumberAt);
    const int n = k + 1;
    // Programs must appear in order, numbered from 1 with no gaps.
    if (program.number != n)
        return fail(tr("节目内容的第 %1 个节目编号是 %2。").arg(n).arg(program.number));
    ProgramShape& shape = program.stream.shape;
    shape.program = n;
    shape.colours = get<uint8_t>(m_at + kColoursAt);
    shape.frames = get<uint16_t>(m_at + kFramesAt);
    shape.rows = get<uint16_t>(m_at + kRowsAt);
    shape.bytesPerRow = get<uint16_t>(m_at + kBytesPerRowAt);
    const qint64 length = get<uint32_t>(m_at + kStreamLengthAt);
    // Frames are held to the row limit too, since a program cannot have more pages than rows.
    if (shape.colours < 1 || shape.colours > 2 || shape.rows > kMostRows || shape.frames > kMostRows ||
        shape.bytesPerRow > kMostBytesPerRow)
        return fail(tr("节目%1的大小（%2 行，每行 %3 字节，%4 色）超出了显示屏能容纳的范围。")
                        .arg(n)
                        .arg(shape.rows)
                        .arg(shape.bytesPerRow)
                        .arg(shape.colours));
    // Rows must split evenly into pages: 48 rows in 3 frames pass, 50 in 3 do not, and 0 frames
    // pass only with 0 rows.
    const bool pagesFit = shape.frames == 0 ? shape.rows == 0 : shape.rows % shape.frames == 0;
    if (!pagesFit || length != shape.streamBytes())
        return fail(tr("节目%1的形状（%2 页，%3 行，每行 %4 字节，%5 色）与它的 %6 字节数据不符。")
                        .arg(n)
                        .arg(shape.frames)
                        .arg(shape.rows)
                        .arg(shape.bytesPerRow)
                        .arg(shape.colours)
                        .arg(length));
    // Reads at m_at + kProgramHeaderLength before m_at moves past the fixed part.
    if (!readIndexFields(program.record, n))
        return false;
    m_at += kStreamAt;
    if (!have(length))
        return failTruncated();
    // The stream bytes are taken as they are; their size was checked against the shape above.
    program.stream.bytes = m_bytes.mid(m_at, length);
    m_at += length;
    m_content.programs.push_back(std::move(program));
    return true;
}

bool ContentReader::readIndexFields(ProgramRecord& p, int n)
{
    const qsizetype at = m_at + kProgramHeaderLength;
    p.layoutTemplate = get<int32_t>(at + kLayoutTemplateAt);
    p.zoneCount = get<int32_t>(at + kZoneCountAt);
    p.playMode = get<int32_t>(at + kPlayModeAt);
    p.timedPlay = get<int32_t>(at + kTimedPlayAt);
    p.voiceGender = get<int32_t>(at + kVoiceGenderAt);
    if (!readDate(at + kStartDateAt, p.startDate, n) || !readDate(at + kEndDateAt, p.endDate, n))
        return false;
    for (int i = 0; i < 7; ++i)
        p.weekdays[size_t(i)] = get<int32_t>(at + kWeekdaysAt + 4 * i);
    for (int i = 0; i < 5; ++i) {
        if (!readTime(at + kSlotStartAt + 2 * i, p.slotStart[size_t(i)], n) ||
            !readTime(at + kSlotStopAt + 2 * i, p.slotStop[size_t(i)], n))
            return false;
        p.slotVolume[size_t(i)] = get<int32_t>(at + kSlotVolumeAt + 4 * i);
    }
    for (int slot = 1; slot <= kZoneSlots; ++slot) {
        ZoneRecord& z = p.zone(slot);
        const qsizetype zoneAt = at + kProgramFieldsLength + (slot - 1) * kZoneFieldsLength;
        for (int i = 0; i < kZoneIntFields; ++i)
            z.*zoneIntFields()[size_t(i)] = get<int32_t>(zoneAt + 4 * i);
        // Becomes as many spaces as the stored count, and each space is one byte in GBK, so
        // re-encoding writes the same count back.
        z.clockFixedText = QString(get<uint8_t>(zoneAt + kFixedTextBytesAt), QLatin1Char(' '));
        // The three bytes after the count must be 0, as the writer leaves them.
        if (get<uint8_t>(zoneAt + kFixedTextBytesAt + 1) != 0 ||
            get<uint16_t>(zoneAt + kFixedTextBytesAt + 2) != 0)
            return fail(tr("节目%1的分区%2有本版本不认识的内容。").arg(n).arg(slot));
    }
    return true;
}

bool ContentReader::readDate(qsizetype at, QString& text, int n)
{
    // The writer's 0-0-0 for a missing date makes an invalid QDate and is refused here.
    const QDate date(get<uint16_t>(at), get<uint8_t>(at + 2), get<uint8_t>(at + 3));
    if (!date.isValid())
        return fail(tr("节目%1的播放日期不是日期。").arg(n));
    // Zero-padded four-digit year and two-digit month and day, joined by hyphens.
    text = QStringLiteral("%1-%2-%3")
               .arg(date.year(), 4, 10, QLatin1Char('0'))
               .arg(date.month(), 2, 10, QLatin1Char('0'))
               .arg(date.day(), 2, 10, QLatin1Char('0'));
    return true;
}

bool ContentReader::readTime(qsizetype at, QString& text, int n)
{
    const int hour = get<uint8_t>(at), minute = get<uint8_t>(at + 1);
    if (hour > 23 || minute > 59)
        return fail(tr("节目%1的播放时段不是时间。").arg(n));
    // Only hours and minutes are stored, so seconds always read back as 00: hour 9 and minute 5
    // give "09:05:00".
    text = QStringLiteral("%1:%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    return true;
}

// The programs stored and the fault must be what a render of that screen gives:
// every program up to the fault, or all of them.
bool ContentReader::checkCounts()
{
    // Clamped as checkProject clamps it, so a negative count means 0 programs.
    const int screenPrograms = std::clamp(m_content.programCount, 0, kMaxPrograms);
    const auto& fault = m_content.fault;
    // No fault means every program was stored. A screen without size means none were, with the
    // fault on program 1 of a screen that has programs. Any other fault means the programs stop
    // just before it: on a screen of 5 with a fault at program 3, exactly 2 are stored.
    const bool fits = !fault ? m_programs == screenPrograms
                      : fault->kind == ProgramFault::ScreenWithoutSize
                          ? m_programs == 0 && fault->program == 1 && screenPrograms > 0
                          : fault->program == m_programs + 1 && fault->program <= screenPrograms;
    if (!fits)
        return fail(tr("节目内容有 %1 个节目，与显示屏的节目数 %2 不符。")
                        .arg(m_programs)
                        .arg(m_content.programCount));
    return true;
}

} // namespace

QByteArray encodeContent(const ScreenContent& content)
{
    QByteArray body;
    // The body is built first so the fault length and total length are known when the header is
    // written.
    const QByteArray fault = content.fault ? faultBytes(*content.fault) : QByteArray();
    body += fault;
    for (const ProgramContent& program : content.programs)
        body += programBytes(program);
    QByteArray head(kHeaderLength, '\0');
    std::memcpy(head.data() + kMagicAt, kMagic, sizeof(kMagic));
    put<uint16_t>(head, kVersionAt, kVersion);
    put<uint16_t>(head, kHeaderLengthAt, kHeaderLength);
    put<uint32_t>(head, kTotalLengthAt, static_cast<uint32_t>(kHeaderLength + body.size()));
    // content.digest() is hex text; its raw bytes replace kDigestLength header bytes, which the
    // reader compares after decoding.
    head.replace(kDigestAt, kDigestLength, QByteArray::fromHex(content.digest()));
    put<int32_t>(head, kProgramCountAt, content.programCount);
    put<int32_t>(head, kFirstWordAt, content.firstWord);
    // The program count and fault length are written as 16 bits, the widths the reader reads back.
    put<uint16_t>(head, kProgramsAt, static_cast<uint16_t>(content.programs.size()));
    put<uint16_t>(head, kFaultLengthAt, static_cast<uint16_t>(fault.size()));
    return head + body;
}

std::optional<ScreenContent> decodeContent(const QByteArray& bytes, QString* error)
{
    ContentReader reader(bytes);
    auto content = reader.read();
    // The error is written only on failure and only when a pointer is given; on success *error is
    // left as it was.
    if (!content && error)
        *error = reader.error();
    return content;
}

} // namespace dotsign
