// A screen's content as a value: rendered from a project that stays as it
// is, written to its binary form as docs/content-format.md lays it out, read
// back to the same bytes and the same frames (to a sink and to a virtual card
// on a pseudo-terminal), refused with a reason when damaged, and named by the
// digest the service's journals already hold.
#include "download/cardsink.h"
#include "download/contentformat.h"
#include "download/download.h"
#include "exchange/linktransport.h"
#include "project/gbk.h"
#include "project/projectfile.h"
#include "project/zonefiles.h"
#include "protocol/programframes.h"
#include "render/fonts.h"
#include "render/zonerender.h"
#include "sim/virtualcard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

const QString kSample = QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project");
const QString kSixteen = QStringLiteral(DOTSIGN_TEST_DATA "/project/sixteen-programs");

// A copy of a project folder, loaded as the command line and the service load it.
struct Loaded
{
    QTemporaryDir dir;
    ProjectDocument state;

    explicit Loaded(const QString& folder)
    {
        installLedFontSubstitutions();
        QDirIterator files(folder, QDir::Files);
        while (files.hasNext()) {
            const QString from = files.next();
            EXPECT_TRUE(QFile::copy(from, dir.filePath(QFileInfo(from).fileName())));
        }
        EXPECT_TRUE(loadProjectForTool(state, dir.filePath(QStringLiteral("Project.kvp"))).ok);
    }

    ScreenContent content() const
    {
        LedPlanes planes;
        return renderScreen(state, planes).content;
    }
};

// Every frame a sink is handed, and the refusal.
class RecordingSink : public DownloadSink
{
public:
    explicit RecordingSink(SignTarget target = {}) : m_target(target) {}
    FrameBuffer& frameBuffer() override { return buffer; }
    SignTarget target() const override { return m_target; }
    Status programIndex(int, const QByteArray& frame) override { return take(frame); }
    Status dataBlock(int, int, const QByteArray& frame) override { return take(frame); }
    Status programEnd(int, int) override { return take(buffer.bytes(10).mid(8)); }
    Status refuse(const ProgramFault& fault) override
    {
        take(QByteArray::number(fault.kind) + ' ' + fault.programName.toUtf8() + ' ' + fault.detail.toUtf8());
        return Status::failure(QStringLiteral("refused"));
    }
    FrameBuffer buffer;
    QList<QByteArray> frames;

private:
    Status take(const QByteArray& bytes)
    {
        frames.append(bytes);
        return Status::success();
    }
    SignTarget m_target;
};

// What a sign at address 5 of class A, whose buffer an earlier download left
// marked at the index bytes 57..60 the index never writes, is handed for the
// content.
QList<QByteArray> framesOf(const ScreenContent& content)
{
    RecordingSink sink(SignTarget{0x05, 0x05, true});
    for (int i = 0; i < 4; ++i)
        sink.buffer.set(57 + i, 0xAA);
    sendContent(content, sink, {});
    return sink.frames;
}

QByteArray le(qint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// One program of one clock zone on a two-row, one-byte-wide, two-colour stream.
ScreenContent tinyContent()
{
    ScreenContent c;
    c.programCount = 1;
    c.firstWord = 0x1234;
    ProgramContent p;
    p.number = 1;
    ProgramRecord& r = p.record;
    r.layoutTemplate = 1;
    r.zoneCount = 1;
    r.playMode = 300;
    r.timedPlay = 1;
    r.voiceGender = 0;
    r.startDate = QStringLiteral("2024/5/6");
    r.endDate = QStringLiteral("2030-12-31");
    r.weekdays = {1, 1, 1, 1, 1, 0, 0};
    r.slotStart = {QStringLiteral("8:30"), QStringLiteral("0:00"), QStringLiteral("0:00"),
                   QStringLiteral("0:00"), QStringLiteral("0:00")};
    r.slotStop = {QStringLiteral("17:45:10"), QStringLiteral("23:59:00"), QStringLiteral("0:00"),
                  QStringLiteral("0:00"), QStringLiteral("0:00")};
    r.slotVolume = {5, 0, 0, 0, 10};
    ZoneRecord& z = r.zone(1);
    z.zoneFlag = 1;
    z.zoneType = ZoneClock;
    z.zoneX = 8;
    z.zoneWidth = 64;
    z.zoneHeight = 16;
    z.zoneInfoHeight = 16;
    z.zoneFont = 1;
    z.zoneColour = 2;
    z.clockYearX = -5;
    z.clockYearY = 2;
    z.clockWeekX = 300;
    z.clockFixedText = QStringLiteral("营业中");
    p.stream.shape = ProgramShape{1, 1, 2, 1, 2};
    p.stream.bytes = QByteArray("\x81\x42\x24\x18", 4);
    c.programs.push_back(p);
    return c;
}

// The 35 whole numbers of a zone slot in their documented order, then the
// fixed text's byte count and three zero bytes.
QByteArray zoneFields(const ZoneRecord& z, int fixedTextBytes)
{
    const int values[] = {
        z.zoneFlag,       z.zoneType,        z.zoneX,          z.zoneY,      z.zoneWidth,      z.zoneHeight,
        z.zoneInfoHeight, z.zoneEffect,      z.zoneSpeed,      z.zoneStay,   z.zoneClearFirst, z.zoneFont,
        z.zoneFontSize,   z.zoneColour,      z.clockStyle,     z.zoneInfoY,  z.clockWeekPos,   z.clockTimePos,
        z.clockOptions,   z.clockYearFormat, z.clockMultiLine, z.clockYearX, z.clockYearY,     z.clockMonthX,
        z.clockMonthY,    z.clockDayX,       z.clockDayY,      z.clockHourX, z.clockHourY,     z.clockMinuteX,
        z.clockMinuteY,   z.clockSecondX,    z.clockSecondY,   z.clockWeekX, z.clockWeekY};
    QByteArray out;
    for (int v : values)
        out += le(v, 4);
    return out + le(fixedTextBytes, 1) + QByteArray(3, '\0');
}

} // namespace

TEST(Content, EncodingFollowsTheDocumentedLayout)
{
    const ScreenContent c = tinyContent();
    const ProgramRecord& r = c.programs[0].record;

    QByteArray program = le(1, 1) + le(2, 1) + le(1, 2) + le(2, 2) + le(1, 2) + le(4, 4);
    program += le(1, 4) + le(1, 4) + le(300, 4) + le(1, 4) + le(0, 4);
    program += le(2024, 2) + le(5, 1) + le(6, 1) + le(2030, 2) + le(12, 1) + le(31, 1);
    for (int d : {1, 1, 1, 1, 1, 0, 0})
        program += le(d, 4);
    program += QByteArray("\x08\x1e\x00\x00\x00\x00\x00\x00\x00\x00", 10);
    program += QByteArray("\x11\x2d\x17\x3b\x00\x00\x00\x00\x00\x00", 10);
    for (int v : {5, 0, 0, 0, 10})
        program += le(v, 4);
    ASSERT_EQ(program.size(), 12 + 96);
    program += zoneFields(r.zone(1), 6);
    for (int slot = 2; slot <= 4; ++slot)
        program += zoneFields(ZoneRecord(), 0);
    program += QByteArray("\x81\x42\x24\x18", 4);
    ASSERT_EQ(program.size(), 684 + 4);

    // The digest, worked out from the frames as the format describes it.
    FrameBuffer buffer;
    const QByteArray index = *programIndexFrame(buffer, r, IndexSettings{0, 1, 0x1234, 1, false});
    setDataBlock(buffer, 1, 2, QByteArray("\x81\x42\x24\x18", 4));
    const QByteArray block = dataBlockFrame(buffer, 1);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray("I1252") + index);
    hash.addData(QByteArray("D100002530") + block);
    hash.addData(QByteArray("E1000020"));
    const QByteArray digest = hash.result();

    QByteArray expected = QByteArray("DSCONT\r\n") + le(1, 2) + le(64, 2) + le(64 + 688, 4) + digest;
    expected += le(1, 4) + le(0x1234, 4) + le(1, 2) + le(0, 2) + le(0, 4);
    expected += program;
    const QByteArray encoded = encodeContent(c);
    EXPECT_EQ(encoded.toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(c.digest(), digest.toHex());

    const auto decoded = decodeContent(encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->programs[0].record.startDate, QStringLiteral("2024-05-06"));
    EXPECT_EQ(toGbk(decoded->programs[0].record.zone(1).clockFixedText).size(), 6);
    EXPECT_EQ(framesOf(*decoded), framesOf(c));
}

// The fault travels too: the sink hears of it after the programs before it.
TEST(Content, AFaultTravelsWithItsTexts)
{
    Loaded p(kSample);
    p.state.program(2).startDate = QStringLiteral("someday");
    const ScreenContent c = p.content();
    ASSERT_TRUE(c.fault.has_value());
    EXPECT_EQ(c.programs.size(), 1u);
    const QByteArray bytes = encodeContent(c);
    const QByteArray name = c.fault->programName.toUtf8(), detail = QByteArray("startDate \"someday\"");
    EXPECT_EQ(bytes.mid(58, 2), le(6 + name.size() + detail.size(), 2));
    EXPECT_EQ(bytes.mid(64, 6), le(1, 1) + le(2, 1) + le(name.size(), 2) + le(detail.size(), 2));
    EXPECT_EQ(bytes.mid(70, name.size() + detail.size()), name + detail);
    const auto decoded = decodeContent(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(encodeContent(*decoded), bytes);
    const QList<QByteArray> frames = framesOf(*decoded);
    EXPECT_EQ(frames, framesOf(c));
    EXPECT_EQ(frames.back(), QByteArray("1 ") + name + ' ' + detail);
}

// A content read back is written again to the same bytes and hands every
// sign the same frames, its own address, class and carried-over bytes and
// all.
TEST(Content, SampleAndSixteenProgramsRoundTrip)
{
    for (const QString& folder : {kSample, kSixteen}) {
        SCOPED_TRACE(folder.toStdString());
        Loaded p(folder);
        const ScreenContent original = p.content();
        ASSERT_EQ(original.programs.size(), size_t(p.state.screen.programCount));
        const QByteArray bytes = encodeContent(original);
        QString error;
        const auto decoded = decodeContent(bytes, &error);
        ASSERT_TRUE(decoded.has_value()) << error.toStdString();
        EXPECT_EQ(encodeContent(*decoded), bytes);
        EXPECT_EQ(decoded->digest(), original.digest());
        const QList<QByteArray> frames = framesOf(original);
        EXPECT_GT(frames.size(), 3 * p.state.screen.programCount);
        EXPECT_EQ(framesOf(*decoded), frames);
    }
}

// The digests the service has journalled for these projects and variants of
// them, worked out by the rendering before it became a value: a sign that
// holds one is not sent to again after the service restarts. The sample is
// kept here as it was then (the bundled one has changed since).
TEST(Content, DigestsStayWhatJournalsHold)
{
    const QString journalledSample = QStringLiteral(DOTSIGN_TEST_DATA "/project/journalled-sample");
    struct Case
    {
        QString folder;
        const char* variant;
        std::function<void(ProjectDocument&)> change;
        const char* digest;
    };
    const auto none = [](ProjectDocument&) {};
    const auto badDate = [](ProjectDocument& s) { s.program(2).startDate = QStringLiteral("someday"); };
    const auto noWidth = [](ProjectDocument& s) { s.hw.screenWidth = s.screen.screenWidth = 0; };
    const auto noHeight = [](ProjectDocument& s) {
        s.zone(2, std::clamp(s.program(2).zoneCount, 1, kZoneSlots)).zoneHeight = 0;
    };
    const Case cases[] = {
        {journalledSample, "as it is", none, "7ba299536d52afd9aeaaea4d5787f86b1b3ed31e758ddd729bc6d39ffd619e2e"},
        {journalledSample, "bad date", badDate, "b13ccc4dbee9c46e625f97d1c953cb38a76d5f793489e7091ad3ce95968aad26"},
        {journalledSample, "no width", noWidth, "386a1ebf416004f93fe17d81b713e1aaa42c5f50ed1cd5abb6ce916597bae180"},
        {journalledSample, "no height", noHeight, "98cabe7af2a83191292a51f180c3e9f7dea2e0da5974bba61b064e20a3df13bd"},
        {kSixteen, "as it is", none, "a9fcaa42c0860112d23353092cae0d07486c990ca4111b7719854e05554b2df6"},
        {kSixteen, "bad date", badDate, "99e95fa0aafdf58168bd7ed07396d6abf5b2f7b89bcea11c5deb6322dd26a699"},
        {kSixteen, "no height", noHeight, "fe947d90a0b024c329f6a68b068cf74939220b38f81e78ddb03ec3a1d61943cc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + ": " + c.variant);
        Loaded p(c.folder);
        c.change(p.state);
        const ScreenContent content = p.content();
        EXPECT_EQ(content.digest(), QByteArray(c.digest));
        const auto decoded = decodeContent(encodeContent(content));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->digest(), QByteArray(c.digest));
    }
}

namespace {

// What a card at the project's address on a pseudo-terminal receives from `send`.
QList<QByteArray> cardFrames(const ProjectDocument& state, const std::function<Status(FrameExchange&)>& send)
{
    CardOptions options;
    options.address = state.screen.cardAddress;
    options.cardClass = isCardClassA(state.screen.cardModel) ? 'A' : 'B';
    VirtualCard card(options);
    EXPECT_TRUE(card.start().ok);
    const std::unique_ptr<Transport> transport = createTransport(card.portPath(), LineSettings{115200});
    LinkState link;
    link.resetReceive();
    FrameExchange exchange(*transport, link, CardLine{options.cardClass == 'A', options.address, 115200});
    EXPECT_TRUE(send(exchange).ok);
    transport->close();
    QList<QByteArray> frames;
    for (const LoggedFrame& f : card.log()) {
        EXPECT_NE(f.kind, CardFrameKind::Garbage);
        frames.append(f.bytes);
    }
    return frames;
}

} // namespace

// The content written to bytes, read back and sent to a virtual card puts
// exactly the frames on the line that downloading the project does.
TEST(Content, ReadBackContentReachesACardAsTheProjectDoes)
{
    for (const QString& folder : {kSample, kSixteen}) {
        SCOPED_TRACE(folder.toStdString());
        Loaded p(folder);
        const auto decoded = decodeContent(encodeContent(p.content()));
        ASSERT_TRUE(decoded.has_value());
        const QList<QByteArray> fromProject = cardFrames(p.state, [&](FrameExchange& exchange) {
            LedPlanes planes;
            return downloadToCard(p.state, exchange, planes, {});
        });
        const QList<QByteArray> fromContent = cardFrames(p.state, [&](FrameExchange& exchange) {
            CardSink sink(exchange, {});
            return sendContent(*decoded, sink, {});
        });
        EXPECT_GT(fromProject.size(), 3 * int(decoded->programs.size()));
        ASSERT_EQ(fromContent.size(), fromProject.size());
        for (int i = 0; i < fromProject.size(); ++i)
            ASSERT_EQ(fromContent[i].toHex().toStdString(), fromProject[i].toHex().toStdString())
                << "frame " << i;
    }
}

namespace {

QByteArray withBytes(QByteArray bytes, int at, const QByteArray& replacement)
{
    return bytes.replace(at, replacement.size(), replacement);
}

} // namespace

// Every fault of a damaged or foreign content refuses all of it, with a
// message that says which.
TEST(Content, DamagedContentIsRefusedWithItsReason)
{
    Loaded p(kSample);
    const QByteArray good = encodeContent(p.content());
    ASSERT_TRUE(decodeContent(good).has_value());
    p.state.program(2).startDate = QStringLiteral("someday");
    const QByteArray withFault = encodeContent(p.content());
    ASSERT_TRUE(decodeContent(withFault).has_value());
    const int nameLength = int(p.state.program(2).programName.toUtf8().size());
    const int program = 64; // the first program, after the header
    const int fields = program + 12;
    const int zone1 = program + 108;
    const int stream = program + 684;

    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "内容不完整"},
        {"wrong magic", withBytes(good, 0, "DSCONT\n\n"), "不是 DotSign 的节目内容"},
        {"later version", withBytes(good, 8, le(2, 2)), "格式版本是 2"},
        {"other header length", withBytes(good, 10, le(72, 2)), "头部长度不对"},
        {"reserved bytes set", withBytes(good, 60, le(1, 1)), "头部有本版本不认识的内容"},
        {"truncated", good.left(good.size() - 1), "内容不完整：应有"},
        {"a byte too many", good + 'x', "内容的长度不对：头部说"},
        {"larger than any content", withBytes(good, 12, le(0xFFFFFFFF, 4)), "超出了显示屏能容纳的大小"},
        {"cut inside a program", withBytes(good.left(1000), 12, le(1000, 4)), "在第 1000 字节处就结束了"},
        {"17 programs", withBytes(good, 56, le(17, 2)), "最多只能有 16 个"},
        {"programs out of order", withBytes(good, program, le(2, 1)), "编号是 2"},
        {"stream shorter than its shape", withBytes(good, program + 8, le(100, 4)), "字节数据不符"},
        {"rows that are not whole frames", withBytes(good, program + 2, le(3, 2)), "字节数据不符"},
        {"three colours", withBytes(good, program + 1, le(3, 1)), "超出了显示屏能容纳的范围"},
        {"wider than the planes", withBytes(good, program + 6, le(185, 2)), "超出了显示屏能容纳的范围"},
        {"more rows than the planes", withBytes(good, program + 4, le(6145, 2)), "超出了显示屏能容纳的范围"},
        {"month 13", withBytes(good, fields + 22, le(13, 1)), "播放日期不是日期"},
        {"hour 24", withBytes(good, fields + 56, le(24, 1)), "播放时段不是时间"},
        {"zone padding set", withBytes(good, zone1 + 141, le(1, 1)), "分区1有本版本不认识的内容"},
        {"more programs than the screen", withBytes(good, 48, le(4, 4)), "与显示屏的节目数 4 不符"},
        {"a stream byte changed", withBytes(good, stream, le(0x5A ^ quint8(good.at(stream)), 1)),
         "校验值不对"},
        {"a zone field changed", withBytes(good, zone1 + 24, le(48, 4)), "校验值不对"},
        {"fault of an unknown kind", withBytes(withFault, 64, le(3, 1)), "停止发送的原因（3）"},
        {"fault texts longer than said", withBytes(withFault, 66, le(nameLength + 1, 2)), "原因长度不对"},
        {"fault detail not UTF-8", withBytes(withFault, 70 + nameLength, QByteArray("\xff")), "不是 UTF-8"},
        {"fault detail changed", withBytes(withFault, 70 + nameLength, QByteArray("e")), "校验值不对"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(decodeContent(c.bytes, &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
}

// The render reads the project and writes nothing into it or its folder;
// whoever keeps the project writes back the zone records and bitmaps, as
// the download always left them.
TEST(Content, RenderingLeavesTheProjectAloneUntilWrittenBack)
{
    Loaded p(kSample);
    const QString extFile = p.dir.filePath(QStringLiteral("ExtFile"));
    const ProjectDocument before = p.state;
    LedPlanes planes;
    std::vector<ProgramRendering> rendered; // as they came, bitmaps and all
    renderScreen(p.state, planes, {}, [&](const ProgramRendering& program) { rendered.push_back(program); });
    EXPECT_FALSE(QFileInfo::exists(extFile));
    EXPECT_EQ(rendered.size(), 3u);

    // The download as the tools before it did it: each zone rendered into the
    // document's own record, its bitmap saved.
    Loaded old(kSample);
    for (int n = 1; n <= old.state.screen.programCount; ++n)
        for (int slot = 1; slot <= old.state.program(n).zoneCount; ++slot)
            ASSERT_TRUE(renderZoneToPlanes(old.state, planes, n, slot, true).ok);

    RenderWriteBack writeBack(p.state, {});
    for (const ProgramRendering& program : rendered)
        writeBack.apply(program);
    int changed = 0, bitmaps = 0;
    for (int n = 1; n <= p.state.screen.programCount; ++n) {
        for (int slot = 1; slot <= p.state.program(n).zoneCount; ++slot) {
            SCOPED_TRACE(n * 10 + slot);
            const ZoneRecord& z = p.state.zone(n, slot);
            const ZoneRecord& expected = old.state.zone(n, slot);
            EXPECT_EQ(z.zoneInfoHeight, expected.zoneInfoHeight);
            EXPECT_EQ(z.zoneHeight, expected.zoneHeight);
            EXPECT_EQ(QFileInfo(z.zoneFile).fileName(), QFileInfo(expected.zoneFile).fileName());
            EXPECT_EQ(z.clockWeekX, expected.clockWeekX);
            EXPECT_EQ(z.clockTimePos, expected.clockTimePos);
            changed += z.zoneInfoHeight != before.zone(n, slot).zoneInfoHeight ||
                       z.zoneFile != before.zone(n, slot).zoneFile;
            QFile saved(zoneBitmapFilePath(p.state, n, slot)),
                reference(zoneBitmapFilePath(old.state, n, slot));
            EXPECT_EQ(saved.open(QIODevice::ReadOnly), reference.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), reference.readAll());
            bitmaps += reference.isOpen();
        }
    }
    EXPECT_GT(changed, 0) << "the sample has fields the render works out";
    EXPECT_EQ(bitmaps, 6);
}
