// The telnet / RFC 2217 codec of the network transport: what a serial device
// server says when a client connects, the answers it gets, the line settings
// and their confirmation, and data with 0xFF in it both ways.

#include "exchange/telnet.h"

#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::telnet;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// What ser2net sends on a new connection, and then its answers to our line
// settings (captured from a real server).
TEST(Telnet, NegotiationWithADeviceServer)
{
    TelnetCodec codec;
    EXPECT_EQ(codec.greeting(),
              bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPortOption}));

    const TelnetCodec::Received hello = codec.receive(hex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c"));
    EXPECT_TRUE(hello.data.isEmpty());
    // WILL SGA -> DO SGA; DO SGA -> WILL SGA; WILL ECHO -> DONT ECHO; DONT
    // ECHO, DO BINARY, WILL BINARY and DO COM-PORT answer our own requests.
    EXPECT_EQ(hello.answer,
              bytes({kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead, kIac, kDont, 1}));
    EXPECT_TRUE(codec.comPortAccepted());
    EXPECT_FALSE(codec.comPortRefused());

    const QByteArray settings = codec.lineSettings(19200);
    EXPECT_TRUE(settings.startsWith(hex("fffa2c0100004b00fff0")));
    EXPECT_TRUE(settings.contains(hex("fffa2c0208fff0"))); // 8 data bits
    EXPECT_TRUE(settings.contains(hex("fffa2c0301fff0"))); // no parity
    EXPECT_TRUE(settings.contains(hex("fffa2c0401fff0"))); // 1 stop bit
    EXPECT_TRUE(settings.contains(hex("fffa2c0501fff0"))); // no flow control
    EXPECT_FALSE(codec.lineSettingsConfirmed());

    codec.receive(hex("fffa2c6b00fff0fffa2c6500004b00fff0fffa2c6608fff0fffa2c67"));
    EXPECT_FALSE(codec.lineSettingsConfirmed()) << "parity, stop bits and control not answered yet";
    const TelnetCodec::Received rest = codec.receive(hex("01fff0fffa2c6801fff0fffa2c6901fff0"));
    EXPECT_TRUE(rest.data.isEmpty());
    EXPECT_TRUE(rest.answer.isEmpty());
    EXPECT_TRUE(codec.lineSettingsConfirmed());
    EXPECT_EQ(codec.serverBaudRate(), 19200);
}

TEST(Telnet, DataWithIacIsEscapedAndUnescapedInAnyChunking)
{
    const QByteArray frame = hex("534e4444415400ffff01ff");
    EXPECT_EQ(TelnetCodec::escape(frame), hex("534e4444415400ffffffff01ffff"));
    EXPECT_EQ(TelnetCodec::escape(hex("6001")), hex("6001"));

    const QByteArray wire = hex("6001ffff00") + hex("fff1") /* NOP */ + hex("ffff");
    for (int split = 0; split <= wire.size(); ++split) {
        TelnetCodec codec;
        QByteArray data = codec.receive(wire.left(split)).data;
        data += codec.receive(wire.mid(split)).data;
        EXPECT_EQ(data, hex("6001ff00ff")) << "split at " << split;
    }
}

// Data and commands mixed: a subnegotiation between two halves of a reply.
TEST(Telnet, CommandsInsideTheDataStreamAreTakenOut)
{
    TelnetCodec codec;
    const TelnetCodec::Received r = codec.receive(hex("60fffa2c6b30fff001fffd0300"));
    EXPECT_EQ(r.data, hex("600100"));
    EXPECT_EQ(r.answer, bytes({kIac, kWill, kSuppressGoAhead}));
}

TEST(Telnet, ServerThatRefusesComPortControl)
{
    TelnetCodec codec;
    codec.greeting();
    const TelnetCodec::Received r = codec.receive(bytes({kIac, kDont, kComPortOption}));
    EXPECT_TRUE(r.answer.isEmpty()) << "a refusal of our own request is not answered";
    EXPECT_TRUE(codec.comPortRefused());
    EXPECT_FALSE(codec.comPortAccepted());
}

// A peer repeating requests, toggling an option or sending endless
// subnegotiations gets a bounded number of answers and keeps the codec small.
TEST(Telnet, FloodOfOptionsStaysBounded)
{
    TelnetCodec codec;
    codec.greeting();
    QByteArray flood;
    for (int i = 0; i < 10000; ++i) {
        flood += bytes({kIac, kDo, 1, kIac, kWill, 5}); // refused options, asked again and again
        flood += bytes({kIac, kWill, kSuppressGoAhead, kIac, kWont, kSuppressGoAhead}); // toggled
    }
    flood += bytes({kIac, kSb, kComPortOption, kServerReply + kSetBaudRate}) + QByteArray(100000, '\x01');
    qint64 answers = 0;
    for (int at = 0; at < flood.size(); at += 4096) {
        answers += codec.receive(flood.mid(at, 4096)).answer.size();
        ASSERT_LE(codec.subnegotiationSize(), kMaxSubnegotiation);
    }
    EXPECT_EQ(answers, codec.answeredBytes());
    EXPECT_EQ(answers, 3 * (2 + kMaxOptionChanges)) << "one refusal each, four changes of the toggled option";
    // The cut-off subnegotiation ends and is dropped; data flows again.
    const TelnetCodec::Received after = codec.receive(bytes({kIac, kSe, 0x60, 0x01, 0x00}));
    EXPECT_EQ(after.data, hex("600100"));
    EXPECT_FALSE(codec.serverBaudRate().has_value());
}
