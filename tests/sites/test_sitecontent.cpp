// The message a site's agent receives: laid out as docs/sites.md says,
// read back to the same content, and refused with its own reason when it is
// forged, tampered with, cut short, replayed, too large or for another site.
#include "download/contentformat.h"
#include "download/programrender.h"
#include "project/projectfile.h"
#include "render/fonts.h"
#include "sites/sitecontent.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Fills a 32-byte seed with one byte value, so the same fill always gives the same key; the
// forgery case relies on keyOf(2) being a different key from keyOf(1).
SigningKey keyOf(uint8_t fill)
{
    std::array<uint8_t, 32> seed;
    seed.fill(fill);
    return SigningKey::fromSeed(seed);
}

// The sample project's content in its binary form.
QByteArray sampleContent()
{
    // Copies every file of the sample project into a temporary folder, loads it from there,
    // renders the whole screen and encodes the result; EXPECT is used instead of ASSERT because
    // the function returns a value.
    installLedFontSubstitutions();
    QTemporaryDir dir;
    QDirIterator files(QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"), QDir::Files);
    while (files.hasNext()) {
        const QString from = files.next();
        EXPECT_TRUE(QFile::copy(from, dir.filePath(QFileInfo(from).fileName())));
    }
    ProjectDocument state;
    EXPECT_TRUE(loadProjectForTool(state, dir.filePath(QStringLiteral("Project.kvp"))).ok);
    LedPlanes planes;
    return encodeContent(renderScreen(state, planes).content);
}

QByteArray signedMessage(const QString& fleet, const QString& site, uint64_t revision,
                         const QByteArray& content, const SigningKey& key)
{
    Status error;
    // On failure the test is marked failed and an empty array is returned, so the caller goes on
    // and its own checks fail visibly instead of stopping.
    const auto bytes = encodeSiteContent(fleet, site, revision, content, key, &error);
    EXPECT_TRUE(bytes.has_value()) << error.message.toStdString();
    return bytes.value_or(QByteArray());
}

} // namespace

TEST(SiteContent, IsLaidOutAsDocumented)
{
    const SigningKey key = keyOf(7);
    // The revision 0x0102030405060708 has a different value in each byte, so the expected bytes
    // show that it is written little-endian; "店" is 3 UTF-8 bytes, which the site length records.
    const QByteArray message =
        signedMessage(QStringLiteral("f"), QStringLiteral("店"), 0x0102030405060708ull, "xyz", key);
    const QByteArray expected = QByteArray::fromHex("44 53 53 49 54 45 0d 0a" // magic "DSSITE" CR LF
                                                    "01 00"                   // version 1
                                                    "01 00"                   // fleet: 1 byte
                                                    "03 00"                   // site: 3 bytes
                                                    "00 00"                   // reserved
                                                    "08 07 06 05 04 03 02 01" // revision
                                                    "03 00 00 00"             // content: 3 bytes
                                                    "66"                      // "f"
                                                    "e5 ba 97"                // "店"
                                                    "78 79 7a");              // the content
    // The fixed part is 8+2+2+2+2+8+4 = 28 bytes, then the names and the content, then a 64-byte
    // signature over everything before it.
    ASSERT_EQ(message.size(), expected.size() + 64);
    EXPECT_EQ(message.left(expected.size()).toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(verifySignature(key.publicKey(), expected, message.mid(expected.size())));

    // Well signed, but "xyz" is no content: refused only after every other check.
    Status error;
    SiteContentFault fault = SiteContentFault::None;
    // Held revision 0, right fleet and site, and a valid signature: the only fault left is the
    // content itself.
    EXPECT_FALSE(readSiteContent(message, key.publicKey(), QStringLiteral("f"), QStringLiteral("店"), 0,
                                 &error, &fault)
                     .has_value());
    EXPECT_EQ(fault, SiteContentFault::BadContent);
}

TEST(SiteContent, AMessageWrittenByAnotherProgramFromTheLayoutReads)
{
    // The fuzz seed "sample" was written by a script from the documented
    // layout and signed by OpenSSL with the key of seed 32 x 0x01.
    QFile file(QStringLiteral(DOTSIGN_SOURCE_DIR "/fuzz/corpus/fuzz_sitecontent/sample"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray message = file.readAll();
    Status error;
    // Held revision 1 is below the file's revision 2; encoding the read content again with the
    // same key must give the file back byte for byte, so the signing is deterministic.
    const auto read = readSiteContent(message, keyOf(1).publicKey(), QStringLiteral("fleet"),
                                      QStringLiteral("site"), 1, &error);
    ASSERT_TRUE(read.has_value()) << error.message.toStdString();
    EXPECT_EQ(read->revision, 2u);
    EXPECT_EQ(encodeSiteContent(QStringLiteral("fleet"), QStringLiteral("site"), 2, read->contentBytes,
                                keyOf(1), &error),
              message);
}

TEST(SiteContent, TheSampleProjectsContentReadsBack)
{
    const SigningKey key = keyOf(1);
    const QByteArray content = sampleContent();
    const QByteArray message =
        signedMessage(QStringLiteral("连锁店"), QStringLiteral("南京路店"), 42, content, key);
    Status error;
    // A held revision of 41 is one below 42, enough for the message to count as newer.
    const auto read = readSiteContent(message, key.publicKey(), QStringLiteral("连锁店"),
                                      QStringLiteral("南京路店"), 41, &error);
    ASSERT_TRUE(read.has_value()) << error.message.toStdString();
    EXPECT_EQ(read->fleet, QStringLiteral("连锁店"));
    EXPECT_EQ(read->site, QStringLiteral("南京路店"));
    EXPECT_EQ(read->revision, 42u);
    EXPECT_EQ(read->contentBytes, content);
    EXPECT_EQ(encodeContent(read->content), content);
    EXPECT_EQ(read->content.programs.size(), 3);
}

TEST(SiteContent, EveryFaultIsRefusedWithItsOwnReason)
{
    const SigningKey key = keyOf(1);
    const QString fleet = QStringLiteral("连锁店");
    const QString site = QStringLiteral("南京路店");
    const QByteArray content = sampleContent();
    const QByteArray good = signedMessage(fleet, site, 42, content, key);
    const int fleetBytes = fleet.toUtf8().size();
    const int siteBytes = site.toUtf8().size();
    // Content starts after the 28 fixed bytes and both names: "连锁店" is 9 UTF-8 bytes and "南京路店" is
    // 12, so here it starts at 49.
    const int contentAt = 28 + fleetBytes + siteBytes;
    const int signatureAt = good.size() - 64;
    // Toggles the lowest bit of one byte in a copy of the good message, leaving every other byte
    // and the length as they were.
    auto flipped = [&](int at) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };

    const struct
    {
        const char* what;
        QByteArray bytes;
        uint64_t held;
        QString fleet;
        QString site;
        SiteContentFault fault;
    } cases[] = {
        {"forged with another key", signedMessage(fleet, site, 43, content, keyOf(2)), 0, fleet, site,
         SiteContentFault::BadSignature},
        {"magic", flipped(3), 0, fleet, site, SiteContentFault::NotSiteContent},
        {"version", flipped(8), 0, fleet, site, SiteContentFault::NewerVersion},
        {"fleet length", flipped(10), 0, fleet, site, SiteContentFault::BadLengths},
        {"site length", flipped(12), 0, fleet, site, SiteContentFault::BadLengths},
        {"reserved", flipped(15), 0, fleet, site, SiteContentFault::BadLengths},
        {"revision", flipped(16), 0, fleet, site, SiteContentFault::BadSignature},
        {"revision's top byte", flipped(23), 0, fleet, site, SiteContentFault::BadSignature},
        {"content length", flipped(24), 0, fleet, site, SiteContentFault::BadLengths},
        {"fleet's name", flipped(28), 0, fleet, site, SiteContentFault::WrongFleet},
        {"site's name", flipped(28 + fleetBytes + siteBytes - 1), 0, fleet, site,
         SiteContentFault::WrongSite},
        {"first content byte", flipped(contentAt), 0, fleet, site, SiteContentFault::BadSignature},
        {"last content byte", flipped(signatureAt - 1), 0, fleet, site, SiteContentFault::BadSignature},
        {"signature", flipped(signatureAt + 10), 0, fleet, site, SiteContentFault::BadSignature},
        {"last byte", flipped(good.size() - 1), 0, fleet, site, SiteContentFault::BadSignature},
        {"cut by one byte", good.chopped(1), 0, fleet, site, SiteContentFault::BadLengths},
        {"cut to the signed part", good.left(signatureAt), 0, fleet, site, SiteContentFault::BadLengths},
        {"cut inside the fixed part", good.left(20), 0, fleet, site, SiteContentFault::BadLengths},
        {"a byte more", good + 'x', 0, fleet, site, SiteContentFault::BadLengths},
        {"empty", QByteArray(), 0, fleet, site, SiteContentFault::NotSiteContent},
        {"the held revision again", good, 42, fleet, site, SiteContentFault::NotNewer},
        {"an older revision", good, 43, fleet, site, SiteContentFault::NotNewer},
        {"for another site", good, 0, fleet, QStringLiteral("南京路"), SiteContentFault::WrongSite},
        {"for another fleet", good, 0, QStringLiteral("学校"), site, SiteContentFault::WrongFleet},
        {"too large", good + QByteArray(8 * 1024 * 1024 - good.size() + 1, '\0'), 0, fleet, site,
         SiteContentFault::TooLarge},
    };
    // Keyed by fault, so each fault keeps the last text it gave; the set of texts must be as large
    // as the map for no two faults to share a text.
    QHash<SiteContentFault, QString> messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Status error;
        SiteContentFault fault = SiteContentFault::None;
        EXPECT_FALSE(
            readSiteContent(c.bytes, key.publicKey(), c.fleet, c.site, c.held, &error, &fault).has_value());
        EXPECT_EQ(int(fault), int(c.fault));
        EXPECT_FALSE(error.message.isEmpty());
        messages.insert(fault, error.message);
    }
    // One message per fault, none the same as another's.
    EXPECT_EQ(QSet<QString>(messages.cbegin(), messages.cend()).size(), messages.size());

    // What is refused leaves nothing half-read: the good message still reads.
    Status error;
    // The same message and key as in the refused cases, now with held revision 41, so a refusal
    // left no state behind in the reader.
    EXPECT_TRUE(readSiteContent(good, key.publicKey(), fleet, site, 41, &error).has_value());
}

TEST(SiteContent, TheCentralRefusesWhatNoAgentWouldRead)
{
    const SigningKey key = keyOf(1);
    const struct
    {
        const char* what;
        QString fleet;
        QString site;
        uint64_t revision;
        qsizetype contentBytes;
        const char* says;
    } cases[] = {
        {"a site with a slash", QStringLiteral("f"), QStringLiteral("a/b"), 1, 3, "a/b"},
        {"an empty fleet", QString(), QStringLiteral("s"), 1, 3, "显示屏群"},
        {"revision 0", QStringLiteral("f"), QStringLiteral("s"), 0, 3, "1"},
        {"too large", QStringLiteral("f"), QStringLiteral("s"), 1, 8 * 1024 * 1024 - 28 - 2 - 64 + 1,
         "8.0 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Status error;
        EXPECT_FALSE(
            encodeSiteContent(c.fleet, c.site, c.revision, QByteArray(c.contentBytes, 'x'), key, &error)
                .has_value());
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
    // The largest message that is allowed is written.
    Status error;
    // One byte less than the refused case, a message of exactly 8 MiB.
    EXPECT_TRUE(encodeSiteContent(QStringLiteral("f"), QStringLiteral("s"), 1,
                                  QByteArray(8 * 1024 * 1024 - 28 - 2 - 64, 'x'), key, &error)
                    .has_value());
}
