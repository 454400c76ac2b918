// The fleet's topics: the central and the agents build them in one place, and
// a state topic gives back its sign only when it is one of that site's.
#include "sites/sitecontent.h"
#include "sites/sitetopics.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(SiteTopics, AreTheDocumentedLevels)
{
    const QString site = QStringLiteral("南京路店");
    // Every topic is dotsign/<fleet>/site/<site>/ followed by its kind, with the names used as
    // given, UTF-8 included.
    EXPECT_EQ(sitetopics::content(QStringLiteral("shops"), site),
              QStringLiteral("dotsign/shops/site/南京路店/content"));
    EXPECT_EQ(sitetopics::signState(QStringLiteral("shops"), site, QStringLiteral("门口")),
              QStringLiteral("dotsign/shops/site/南京路店/sign/门口/state"));
    // "+" is the MQTT single-level wildcard, so one subscription matches the state topic of every
    // sign of the site.
    EXPECT_EQ(sitetopics::signStates(QStringLiteral("shops"), site),
              QStringLiteral("dotsign/shops/site/南京路店/sign/+/state"));
    EXPECT_EQ(sitetopics::availability(QStringLiteral("shops"), site),
              QStringLiteral("dotsign/shops/site/南京路店/availability"));
    EXPECT_EQ(sitetopics::agent(QStringLiteral("shops"), site),
              QStringLiteral("dotsign/shops/site/南京路店/agent"));
}

TEST(SiteTopics, StateTopicGivesItsSignOnlyForThatSite)
{
    // An empty `sign` means the topic must be refused: it has to name the given fleet and site,
    // put exactly one level between "sign" and "state", and end there.
    const struct
    {
        const char* topic;
        const char* sign;
    } cases[] = {
        {"dotsign/shops/site/a/sign/门口/state", "门口"},
        {"dotsign/shops/site/b/sign/门口/state", ""},   // another site
        {"dotsign/other/site/a/sign/门口/state", ""},   // another fleet
        {"dotsign/shops/site/a/sign/x/y/state", ""},    // not one level
        {"dotsign/shops/site/a/sign/门口/state/x", ""}, // longer
        {"dotsign/shops/site/a/availability", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sitetopics::signOfStateTopic(QString::fromUtf8(c.topic), QStringLiteral("shops"),
                                               QStringLiteral("a")),
                  QString::fromUtf8(c.sign))
            << c.topic;
}

TEST(SiteTopics, PeekRevisionReadsTheFixedPartOnly)
{
    QByteArray message(sitecontent::kFixedLength, '\0');
    // The rest of the fixed part stays zero, with no magic, so peekRevision reads the revision
    // without checking what kind of message it is.
    qToLittleEndian<quint64>(0x0102030405060708ull, message.data() + 16); // the revision's offset
    EXPECT_EQ(sitetopics::peekRevision(message), 0x0102030405060708ull);
    // A message one byte shorter than the fixed part gives 0 rather than reading past its end.
    EXPECT_EQ(sitetopics::peekRevision(message.left(sitecontent::kFixedLength - 1)), 0u);
    EXPECT_EQ(sitetopics::peekRevision(QByteArray()), 0u);
}

TEST(SiteTopics, ARetainedRevisionCountsOnlyFromAContentMessageWithinReach)
{
    // Builds only the fixed part, with the magic at offset 0, the version at offset 8 and the
    // revision at offset 16, all little-endian.
    const auto message = [](const QByteArray& magic, uint16_t version, uint64_t revision) {
        QByteArray m(sitecontent::kFixedLength, '\0');
        m.replace(0, magic.size(), magic);
        qToLittleEndian<quint16>(version, m.data() + 8); // the version's offset
        qToLittleEndian<quint64>(revision, m.data() + 16);
        return m;
    };
    const QByteArray magic("DSSITE\r\n");
    const struct
    {
        const char* what;
        QByteArray message;
        uint64_t revision;
    } cases[] = {
        {"a content message", message(magic, 1, 41), 41},
        {"the largest a state can report", message(magic, 1, (uint64_t(1) << 53) - 1),
         (uint64_t(1) << 53) - 1},
        {"beyond what a state can report", message(magic, 1, uint64_t(1) << 53), 0},
        {"the largest number, which would wrap", message(magic, 1, ~uint64_t(0)), 0},
        {"another magic", message("DSSITEXX", 1, 41), 0},
        {"another version", message(magic, 2, 41), 0},
        {"too short", message(magic, 1, 41).left(sitecontent::kFixedLength - 1), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sitetopics::retainedRevision(c.message), c.revision) << c.what;
}
