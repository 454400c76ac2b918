// A sign's state as its agent publishes it: written as compact JSON that
// reads back as itself, and read defensively, since it comes from the network.
#include "sites/signstate.h"

#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// A fixed digest of 64 lowercase hex characters, used wherever a well-formed digest is needed; a
// case further down refuses the same text in upper case, so the reader's check is case-sensitive.
const QString kDigest = QStringLiteral("478901a8e9d97ba2e6f73bc8848152bf6e6902056dda646a1c5dc9417bfa4bf4");

// Reads an ISO 8601 time that may carry milliseconds and keeps the offset written in the text, so
// each case below has a time in its own zone rather than one converted to local time.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

} // namespace

TEST(SiteSignState, IsWrittenAsCompactJsonThatReadsBack)
{
    const SiteSignState done{SiteSignState::Done, 7, kDigest, QStringLiteral("已发送，控制卡确认了每一帧"),
                             at("2026-12-13T20:01:02+08:00")};
    const QByteArray json = encodeSignState(done);
    EXPECT_EQ(json, "{\"digest\":\"" + kDigest.toLatin1() +
                        "\",\"message\":\"已发送，控制卡确认了每一帧\",\"revision\":7,\"state\":\"done\","
                        "\"time\":\"2026-12-13T20:01:02+08:00\"}");

    // Between them the cases cover revision 0 with an empty digest and message, a message with a
    // quote, a newline and a backslash that must be escaped, a time with milliseconds and a
    // half-hour offset, and the largest revision the format allows.
    const SiteSignState cases[] = {
        done,
        {SiteSignState::Waiting, 0, QString(), QString(), at("2026-01-01T00:00:00Z")},
        {SiteSignState::Sending, 8, kDigest, QStringLiteral("\"quoted\"\n\\"),
         at("2026-06-30T23:59:59.250-05:30")},
        {SiteSignState::Failed, signstate::kMostRevision, kDigest, QStringLiteral("控制卡无应答"),
         at("2026-12-13T20:01:02+00:00")},
    };
    for (const SiteSignState& s : cases) {
        SCOPED_TRACE(encodeSignState(s).toStdString());
        Status error;
        const auto read = parseSignState(encodeSignState(s), &error);
        ASSERT_TRUE(read.has_value()) << error.message.toStdString();
        EXPECT_TRUE(*read == s);
        // The offset is compared on its own, so a time that reads back as the same instant in
        // another zone still fails here.
        EXPECT_EQ(read->time.offsetFromUtc(), s.time.offsetFromUtc());
    }

    // A long message is cut so that the payload stays readable.
    SiteSignState longer = done;
    // 5000 copies of one character of 3 UTF-8 bytes each is 15000 bytes of message, more than the
    // payload limit, so encoding must shorten it rather than fail.
    longer.message = QString(5000, QChar(0x5E97));
    const QByteArray cut = encodeSignState(longer);
    EXPECT_LE(cut.size(), signstate::kMostBytes);
    const auto read = parseSignState(cut, nullptr);
    ASSERT_TRUE(read.has_value());
    // The cut message holds exactly kMostMessageChars characters, and the last of them is the
    // ellipsis U+2026.
    EXPECT_EQ(read->message.size(), signstate::kMostMessageChars);
    EXPECT_TRUE(read->message.endsWith(QChar(0x2026)));
}

TEST(SiteSignState, WhatIsNotAStateIsRefusedWithTheReason)
{
    const QByteArray time = "\"time\":\"2026-12-13T20:01:02+08:00\"";
    // An empty `says` means the JSON must be read; the first cases show that an unknown key is
    // ignored, that 3.0 counts as the integer 3, and that digest and message may be left out.
    const struct
    {
        QByteArray json;
        const char* says; // empty: read
    } cases[] = {
        {"{\"state\":\"done\",\"revision\":3," + time + "}", ""},
        {"{\"state\":\"done\",\"revision\":3,\"extra\":[1,2]," + time + "}", ""},
        {"{\"state\":\"done\",\"revision\":3.0," + time + "}", ""},
        {"", "JSON"},
        {"[1,2]", "对象"},
        {"{\"state\":\"done\",\"revision\":3," + time, "JSON"},
        {"{\"state\":\"finished\",\"revision\":3," + time + "}", "state"},
        {"{\"state\":\"DONE\",\"revision\":3," + time + "}", "state"},
        {"{\"state\":1,\"revision\":3," + time + "}", "state"},
        {"{\"revision\":3," + time + "}", "state"},
        {"{\"state\":\"done\",\"revision\":\"3\"," + time + "}", "revision"},
        {"{\"state\":\"done\",\"revision\":-1," + time + "}", "revision"},
        {"{\"state\":\"done\",\"revision\":1.5," + time + "}", "revision"},
        {"{\"state\":\"done\",\"revision\":1e300," + time + "}", "revision"},
        {"{\"state\":\"done\",\"revision\":9007199254740992," + time + "}", "revision"},
        {"{\"state\":\"done\"," + time + "}", "revision"},
        {"{\"state\":\"done\",\"revision\":3,\"digest\":\"abc\"," + time + "}", "digest"},
        {"{\"state\":\"done\",\"revision\":3,\"digest\":null," + time + "}", "digest"},
        {"{\"state\":\"done\",\"revision\":3,\"digest\":\"" + kDigest.toUpper().toLatin1() + "\"," + time +
             "}",
         "digest"},
        {"{\"state\":\"done\",\"revision\":3,\"message\":{}," + time + "}", "message"},
        {"{\"state\":\"done\",\"revision\":3}", "time"},
        {"{\"state\":\"done\",\"revision\":3,\"time\":\"2026-12-13T20:01:02\"}", "time"},
        {"{\"state\":\"done\",\"revision\":3,\"time\":\"2026-13-13T20:01:02Z\"}", "time"},
        {"{\"state\":\"done\",\"revision\":3,\"time\":\"yesterday\"}", "time"},
        {"{\"state\":\"done\",\"revision\":3,\"time\":1765620000}", "time"},
        {"{\"state\":\"done\",\"revision\":3,\"message\":\"" + QByteArray(16 * 1024, 'x') + "\"," + time +
             "}",
         "上限"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.left(200).toStdString());
        Status error;
        const auto read = parseSignState(c.json, &error);
        if (*c.says == '\0') {
            EXPECT_TRUE(read.has_value()) << error.message.toStdString();
            continue;
        }
        EXPECT_FALSE(read.has_value());
        // The reason is matched by substring, so its wording may change as long as it still names
        // the field or limit.
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
}
