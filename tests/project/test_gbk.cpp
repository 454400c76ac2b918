// GBK at the edges: the converter the project files depend on, and which
// characters a text carries and in how many bytes.
#include "project/gbk.h"

#include <gtest/gtest.h>

using namespace dotsign;

// Without its converter the application would write every text file empty,
// so starting is refused with a message naming the missing encoding.
TEST(Gbk, AMissingConverterIsRefusedByName)
{
    EXPECT_TRUE(checkGbkConverter().ok);
    const Status missing = checkTextCodec("No-Such-Encoding");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains(QStringLiteral("No-Such-Encoding")))
        << missing.message.toStdString();
}

TEST(Gbk, CharactersWalkBesideTheirBytes)
{
    const GbkEncoding e = encodeGbkCharacters(QStringLiteral("a特€😀?"));
    EXPECT_EQ(e.bytes, QByteArray("a\xcc\xd8\x80??"));
    ASSERT_EQ(e.codes.size(), 5u);
    const struct
    {
        const char* character;
        int bytes;
        bool carried;
    } expected[] = {{"a", 1, true}, {"特", 2, true}, {"€", 1, true}, {"😀", 1, false}, {"?", 1, true}};
    for (size_t i = 0; i < e.codes.size(); ++i) {
        SCOPED_TRACE(expected[i].character);
        EXPECT_EQ(e.codes[i].character, QString::fromUtf8(expected[i].character));
        EXPECT_EQ(e.codes[i].bytes, expected[i].bytes);
        EXPECT_EQ(e.codes[i].carried, expected[i].carried);
    }
    EXPECT_EQ(charactersOutsideGbk(QStringLiteral("a特€😀?😀")), QStringLiteral("😀"));
}
