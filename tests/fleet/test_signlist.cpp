// The sign list file: read as a person wrote it, saved without losing their
// comments or keys, refused with the file and line when it cannot be read.
#include "fleet/signlist.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace dotsign;

namespace {

// Hand-written list with comments, blank lines, a key that Sign has no field for and groups with
// spaces after commas; the tests expect it to be read and written back byte for byte.
const QByteArray kHandWritten = "# signs of the Nanjing Road shop\n"
                                "\n"
                                "[entrance]\n"
                                "# behind the server in the cupboard\n"
                                "link = tcp://192.168.1.20:4001\n"
                                "class = A\n"
                                "address = 3\n"
                                "installed = 2024-05-01\n"
                                "baud = 9600\n"
                                "groups = 一楼, 全部门店\n"
                                "\n"
                                "[cashier]\n"
                                "link = /dev/ttyUSB0\n"
                                "groups = 全部门店\n";

// Parses text and records a failure with the parser's message if it does not parse; it returns an
// empty list then so the test can go on. EXPECT, not ASSERT, because the function returns a value.
SignList parsed(const QByteArray& text)
{
    Status error;
    // The file name given is the one error messages cite.
    const auto list = SignList::parse(text, QStringLiteral("signs.ini"), &error);
    EXPECT_TRUE(list.has_value()) << error.message.toStdString();
    return list.value_or(SignList());
}

} // namespace

TEST(SignList, ReadsWhatAPersonWroteAndWritesItBackUnchanged)
{
    const SignList list = parsed(kHandWritten);
    const QList<Sign> signs = list.signs();
    ASSERT_EQ(signs.size(), 2);
    EXPECT_EQ(signs[0].name, QStringLiteral("entrance"));
    EXPECT_EQ(signs[0].link, QStringLiteral("tcp://192.168.1.20:4001"));
    EXPECT_EQ(signs[0].cardClass, 'A');
    EXPECT_EQ(signs[0].address, 3);
    EXPECT_EQ(signs[0].baudRate, 9600);
    // Groups are split at the commas and the spaces around each name are dropped.
    EXPECT_EQ(signs[0].groups, (QStringList{QStringLiteral("一楼"), QStringLiteral("全部门店")}));
    // Unset keys take the defaults of a new card.
    EXPECT_EQ(signs[1].cardClass, 'B');
    EXPECT_EQ(signs[1].address, 1);
    // toText gives back the exact input bytes, comments and the extra key included.
    EXPECT_EQ(list.toText(), kHandWritten);
}

TEST(SignList, CarriageReturnsAtLineEndsAreLineEndsOnly)
{
    // Written with CR LF, or converted to CR LF twice (CR CR LF): the lines
    // read as the same list, and what is written reads back as itself, so
    // saving twice never changes the file again.
    const struct
    {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"CR LF", "# shop\r\n[a]\r\nlink = /dev/ttyUSB0\r\nnote = x\r\n"},
        {"CR CR LF", "# shop\r\r\n[a]\r\r\nlink = /dev/ttyUSB0\r\r\nnote = x\r\r\n"},
        {"CR at the end of the file", "[a]\nlink = /dev/ttyUSB0\n# end\r"},
        {"lone CRs", "\r\r"},
    };
    // Each case reads as text with no CR left in it and reads back as the same text on a second
    // pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SignList list = parsed(c.text);
        const QByteArray written = list.toText();
        // A written list never contains a CR.
        EXPECT_FALSE(written.contains('\r')) << written.toStdString();
        // Parsing what was written and writing it again changes nothing.
        EXPECT_EQ(parsed(written).toText(), written);
        const QList<Sign> signs = list.signs();
        // The lone-CR case holds no signs, so there are no names to check.
        if (!signs.isEmpty()) {
            EXPECT_EQ(signs[0].name, QStringLiteral("a"));
            EXPECT_EQ(signs[0].link, QStringLiteral("/dev/ttyUSB0"));
        }
    }
}

TEST(SignList, EditsKeepCommentsAndUnknownKeysInPlace)
{
    SignList list = parsed(kHandWritten);
    // find gives access to the stored sign; dereferencing copies it for editing.
    Sign entrance = *list.find(QStringLiteral("entrance"));
    entrance.address = 7;
    entrance.groups = {QStringLiteral("二楼")};
    // replace rewrites the address and groups lines where they stood, leaving the comment and the
    // extra key in place.
    ASSERT_TRUE(list.replace(QStringLiteral("entrance"), entrance).ok);
    Sign cashier = *list.find(QStringLiteral("cashier"));
    cashier.baudRate = 19200;
    // The cashier section had no baud line, so the new one is added at the end of its section,
    // after groups.
    ASSERT_TRUE(list.replace(QStringLiteral("cashier"), cashier).ok);
    // add appends a new section after a blank line with class, address and baud written out; an
    // empty group list writes no groups line.
    ASSERT_TRUE(
        list.add(Sign{QStringLiteral("window"), QStringLiteral("虚拟显示屏"), 'C', 2, 115200, {}}).ok);

    const QByteArray expected = "# signs of the Nanjing Road shop\n"
                                "\n"
                                "[entrance]\n"
                                "# behind the server in the cupboard\n"
                                "link = tcp://192.168.1.20:4001\n"
                                "class = A\n"
                                "address = 7\n"
                                "installed = 2024-05-01\n"
                                "baud = 9600\n"
                                "groups = 二楼\n"
                                "\n"
                                "[cashier]\n"
                                "link = /dev/ttyUSB0\n"
                                "groups = 全部门店\n"
                                "baud = 19200\n"
                                "\n"
                                "[window]\n"
                                "link = 虚拟显示屏\n"
                                "class = C\n"
                                "address = 2\n"
                                "baud = 115200\n";
    EXPECT_EQ(list.toText(), expected);
    // What was written reads back as the same signs.
    const SignList again = parsed(list.toText());
    ASSERT_EQ(again.signs().size(), 3);
    EXPECT_EQ(again.find(QStringLiteral("entrance"))->address, 7);
    EXPECT_EQ(again.find(QStringLiteral("window"))->cardClass, 'C');
    EXPECT_EQ(again.toText(), expected);

    // remove returns true only when it removed a sign; the second call finds nothing.
    EXPECT_TRUE(list.remove(QStringLiteral("cashier")));
    EXPECT_FALSE(list.remove(QStringLiteral("cashier")));
    // Removing the cashier takes its lines out while the entrance's extra key stays.
    EXPECT_FALSE(list.toText().contains("ttyUSB0"));
    EXPECT_TRUE(list.toText().contains("installed = 2024-05-01"));
}

TEST(SignList, RefusesBadLinesNamingTheFileAndLine)
{
    struct Case
    {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"[a]\nlink = /dev/ttyS0\n[b]\nlink = /dev/ttyS1\n[a]\nlink = /dev/ttyS2\n", 5, "重复"},
        {"[a]\nlink = /dev/ttyS0\naddress = 300\n", 3, "300"},
        {"[a]\nlink = /dev/ttyS0\naddress = one\n", 3, "one"},
        {"[a]\nlink = /dev/ttyS0\nbaud = 1234\n", 3, "1234"},
        {"[a]\nlink = /dev/ttyS0\nclass = D\n", 3, "D"},
        {"[a]\nlink = tcp://host\n", 2, ""},
        {"[a]\nlink = tcp://host:99999\n", 2, ""},
        {"[a]\nclass = B\n", 1, "link"},
        {"[a]\nlink = /dev/ttyS0\njust some words\n", 3, "just some words"},
        {"link = /dev/ttyS0\n", 1, "link"},
        {"[a]\nlink = /dev/ttyS0\nlink = /dev/ttyS1\n", 3, "link"},
        {"# x\n[a\nlink = /dev/ttyS0\n", 2, "]"},
        {"[]\nlink = /dev/ttyS0\n", 1, ""},
        {"[all]\nlink = /dev/ttyS0\n", 1, "all"},
        {"[a]\nlink = /dev/ttyS0\n\xff\xfe\n", 1, "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Status error;
        EXPECT_FALSE(SignList::parse(c.text, QStringLiteral("/shop/signs.ini"), &error).has_value());
        EXPECT_TRUE(error.message.contains(QStringLiteral("/shop/signs.ini"))) << error.message.toStdString();
        // The message must cite the line in the form the parser uses.
        EXPECT_TRUE(error.message.contains(QStringLiteral("第 %1 行").arg(c.line)))
            << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
}

TEST(SignList, AddRefusesDuplicatesAndBadValues)
{
    SignList list = parsed(kHandWritten);
    // A bracketed IPv6 host with a port, address 128 and 4800 baud are all accepted.
    const Sign good{QStringLiteral("new"), QStringLiteral("rfc2217://[fe80::1]:2217"), 'B', 128, 4800, {}};
    // Each refused for one reason: a name already in the list, a TCP link with no host, address 0,
    // baud 9601, a name with ], a name starting with a space, and a group containing a comma.
    const Sign bad[] = {
        {QStringLiteral("entrance"), QStringLiteral("/dev/ttyS0"), 'B', 1, 9600, {}},
        {QStringLiteral("x"), QStringLiteral("tcp://:1"), 'B', 1, 9600, {}},
        {QStringLiteral("x"), QStringLiteral("/dev/ttyS0"), 'B', 0, 9600, {}},
        {QStringLiteral("x"), QStringLiteral("/dev/ttyS0"), 'B', 1, 9601, {}},
        {QStringLiteral("x]"), QStringLiteral("/dev/ttyS0"), 'B', 1, 9600, {}},
        {QStringLiteral(" x"), QStringLiteral("/dev/ttyS0"), 'B', 1, 9600, {}},
        {QStringLiteral("x"), QStringLiteral("/dev/ttyS0"), 'B', 1, 9600, {QStringLiteral("a,b")}},
    };
    const QByteArray before = list.toText();
    for (const Sign& s : bad) {
        SCOPED_TRACE(s.name.toStdString() + " " + s.link.toStdString());
        const Status st = list.add(s);
        EXPECT_FALSE(st.ok);
        EXPECT_FALSE(st.message.isEmpty());
    }
    // Refused adds leave the text unchanged.
    EXPECT_EQ(list.toText(), before);
    EXPECT_TRUE(list.add(good).ok);
}

TEST(SignList, SelectsByNameGroupOrAll)
{
    const SignList list = parsed(kHandWritten);
    // Joins the names select returns, in file order, with spaces; no match gives an empty string.
    auto names = [&](const char* selector) {
        QStringList n;
        for (const Sign& s : list.select(QString::fromUtf8(selector)))
            n.append(s.name);
        return n.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names("all"), QStringLiteral("entrance cashier"));
    EXPECT_EQ(names("全部门店"), QStringLiteral("entrance cashier"));
    EXPECT_EQ(names("一楼"), QStringLiteral("entrance"));
    EXPECT_EQ(names("cashier"), QStringLiteral("cashier"));
    EXPECT_EQ(names("nowhere"), QString());
}

TEST(SignList, MissingFileIsEmptyAndSaveFailureKeepsTheOldList)
{
    QTemporaryDir dir;
    Status error;
    // A file that does not exist loads as an empty list, not an error.
    const auto empty = SignList::load(dir.filePath(QStringLiteral("signs.ini")), &error);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->signs().isEmpty());
    // The list lives beside the project file as signs.ini.
    EXPECT_EQ(SignList::pathFor(dir.filePath(QStringLiteral("Project.kvp"))),
              dir.filePath(QStringLiteral("signs.ini")));

    // A small tmpfs that can be made read-only; the rest of the test is skipped where it cannot be
    // mounted.
    SmallFileSystem fs(256);
    if (!fs.mounted())
        GTEST_SKIP() << "needs a mountable tmpfs";
    const QString path = fs.path() + QStringLiteral("/signs.ini");
    SignList list = parsed(kHandWritten);
    ASSERT_TRUE(list.save(path).ok);
    ASSERT_TRUE(list.remove(QStringLiteral("entrance")));
    ASSERT_TRUE(fs.setReadOnly(true));
    // The save on a read-only filesystem fails naming the file, and the file still holds the
    // earlier list, entrance included.
    const Status refused = list.save(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("signs.ini"))) << refused.message.toStdString();
    const auto reread = SignList::load(path, &error);
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->toText(), kHandWritten);
    fs.setReadOnly(false);
}

TEST(SignList, KilledSavesLeaveTheOldOrTheNewList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("signs.ini"));
    // The second version has 200 extra signs, so the two texts differ widely; addresses i % 128 +
    // 1 stay in 1 to 128.
    SignList versions[2] = {parsed(kHandWritten), parsed(kHandWritten)};
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(versions[1]
                        .add(Sign{QStringLiteral("sign%1").arg(i),
                                  QStringLiteral("/dev/ttyS%1").arg(i),
                                  'B',
                                  i % 128 + 1,
                                  9600,
                                  {QStringLiteral("g")}})
                        .ok);
    const QByteArray texts[2] = {versions[0].toText(), versions[1].toText()};
    ASSERT_TRUE(versions[0].save(path).ok);

    // A fresh seed each run, printed with any failure so the failing delays can be repeated.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    for (int round = 0; round < 40; ++round) {
        // The child saves the two versions in turn without end and is killed after a random 0 to
        // 20000 microseconds.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop, so only SIGKILL ends it and it never returns into the
        // test runner.
        if (child == 0)
            for (int i = 0;; ++i)
                versions[i % 2].save(path);
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(child, SIGKILL);
        // The child is reaped before the file is read, so no save is still running.
        waitpid(child, nullptr, 0);
        Status error;
        const auto loaded = SignList::load(path, &error);
        ASSERT_TRUE(loaded.has_value()) << "seed " << seed << " round " << round;
        const QByteArray text = loaded->toText();
        // A save killed at any point must leave exactly the old or the new text, never a mixture
        // or a cut-off file.
        ASSERT_TRUE(text == texts[0] || text == texts[1]) << "seed " << seed << " round " << round;
    }
}

TEST(SignList, SitesAndTheNamesOfTheirSignsMustBeTopicLevels)
{
    // What a name may be, as one level of a broker topic.
    const struct
    {
        const char* name;
        bool fits;
    } names[] = {
        {"南京路店", true}, {"shop-12 east", true},
        {"$sys", true},     {"", false},
        {"a/b", false},     {"a+", false},
        {"#", false},       {"tab\there", false},
        {"del\x7f", false}, {"\xc2\x85next-line", false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(topicLevelProblem(QString::fromUtf8(n.name)).isEmpty(), n.fits);
    }
    // The limit is 200: 200 ASCII characters pass and 201 do not.
    EXPECT_TRUE(topicLevelProblem(QString(200, QLatin1Char('x'))).isEmpty());
    EXPECT_FALSE(topicLevelProblem(QString(201, QLatin1Char('x'))).isEmpty());
    // 67 characters of three UTF-8 bytes each make 201 bytes, so the limit counts UTF-8 bytes, not
    // characters.
    EXPECT_FALSE(topicLevelProblem(QString(67, QChar(0x5E97))).isEmpty()); // 201 bytes of 店
    EXPECT_FALSE(topicLevelProblem(QString(QChar(0xD800))).isEmpty());     // no UTF-8 for it
    // A NUL character is refused.
    EXPECT_FALSE(topicLevelProblem(QString(QChar(0))).isEmpty());

    // In the file: the site's line, or the section of a sign at a site whose
    // own name cannot be a level; a sign without a site keeps any name.
    const struct
    {
        const char* text;
        int line;
        const char* says;
    } refused[] = {
        {"[a]\nlink = /dev/ttyS0\nsite = east/1\n", 3, "east/1"},
        {"[a]\nlink = /dev/ttyS0\nsite =\n", 3, "站点"},
        {"[a]\nlink = /dev/ttyS0\nsite = 门店#2\n", 3, "门店#2"},
        {"# x\n[door+1]\nlink = /dev/ttyS0\nsite = east\n", 2, "door+1"},
        {"[a]\nlink = /dev/ttyS0\nsite = east\nsite = west\n", 4, "site"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        Status error;
        EXPECT_FALSE(SignList::parse(c.text, QStringLiteral("signs.ini"), &error).has_value());
        EXPECT_TRUE(error.message.contains(QStringLiteral("第 %1 行").arg(c.line)))
            << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
    // Without a site, a name with + is accepted.
    EXPECT_EQ(parsed("[door+1]\nlink = /dev/ttyS0\n").signs().value(0).name, QStringLiteral("door+1"));

    SignList list;
    // The seventh field is the site; add refuses a bad name at a site and then a bad site, and the
    // list stays empty.
    Sign bad{QStringLiteral("a/b"), QStringLiteral("虚拟显示屏"), 'B', 1, 9600, {}, QStringLiteral("east")};
    EXPECT_FALSE(list.add(bad).ok);
    bad.name = QStringLiteral("a");
    bad.site = QStringLiteral("e+");
    EXPECT_FALSE(list.add(bad).ok);
    EXPECT_TRUE(list.signs().isEmpty());
}

TEST(SignList, SiteIsKeptWhereItWasAndDroppedWhenCleared)
{
    const QByteArray text = "[门口]\n"
                            "site = 南京路店\n"
                            "# the door\n"
                            "link = 虚拟显示屏\n"
                            "\n"
                            "[cashier]\n"
                            "link = /dev/ttyUSB0\n";
    SignList list = parsed(text);
    EXPECT_EQ(list.find(QStringLiteral("门口"))->site, QStringLiteral("南京路店"));
    EXPECT_TRUE(list.find(QStringLiteral("cashier"))->site.isEmpty());
    // The site line is kept where it was, before the comment and link.
    EXPECT_EQ(list.toText(), text);

    Sign door = *list.find(QStringLiteral("门口"));
    door.site.clear();
    // Clearing the site removes its line from the section.
    ASSERT_TRUE(list.replace(QStringLiteral("门口"), door).ok);
    Sign cashier = *list.find(QStringLiteral("cashier"));
    // A site set on a sign without one is added at the end of its section.
    cashier.site = QStringLiteral("west");
    ASSERT_TRUE(list.replace(QStringLiteral("cashier"), cashier).ok);
    ASSERT_TRUE(list.add(Sign{QStringLiteral("窗口"),
                              QStringLiteral("虚拟显示屏"),
                              'B',
                              1,
                              9600,
                              {},
                              QStringLiteral("南京路店")})
                    .ok);
    // The new sign's site line comes after class, address and baud.
    const QByteArray expected = "[门口]\n"
                                "# the door\n"
                                "link = 虚拟显示屏\n"
                                "\n"
                                "[cashier]\n"
                                "link = /dev/ttyUSB0\n"
                                "site = west\n"
                                "\n"
                                "[窗口]\n"
                                "link = 虚拟显示屏\n"
                                "class = B\n"
                                "address = 1\n"
                                "baud = 9600\n"
                                "site = 南京路店\n";
    EXPECT_EQ(list.toText(), expected);
    // The edited text parses and writes back unchanged.
    EXPECT_EQ(parsed(expected).toText(), expected);
}
