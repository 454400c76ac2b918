// Killing the program at any moment of a save of the sign list leaves the
// previous list or the new one, byte for byte.
#include "fleet/signlist.h"
#include "support/killrounds.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// A missing file reads as a marker text, so a list that vanished matches neither version.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Each of the `signs` sections gets an address that wraps through 1..128: sign 130 has i = 129, so
// address 129 % 128 + 1 = 2. A parse failure is reported and an empty list returned.
SignList listOf(int signs)
{
    QByteArray text = "# 门店的显示屏\n";
    for (int i = 0; i < signs; ++i)
        text += QStringLiteral(
                    "[门口%1]\nlink = tcp://192.168.1.%1:4001\naddress = %2\ngroups = 一楼, 全部门店\n\n")
                    .arg(i + 1)
                    .arg(i % 128 + 1)
                    .toUtf8();
    Status error;
    const std::optional<SignList> list = SignList::parse(text, QStringLiteral("signs.ini"), &error);
    EXPECT_TRUE(list) << error.message.toStdString();
    return list.value_or(SignList());
}

} // namespace

TEST(CrashSafety, KilledSignListSavesLeaveTheOldOrTheNewList)
{
    QTemporaryDir dir;
    const QString path = SignList::pathFor(dir.filePath(QStringLiteral("Project.kvp")));
    // With 40 and 200 signs the two texts differ in size, so a cut-off save matches neither.
    const SignList lists[2] = {listOf(40), listOf(200)};
    const QByteArray bytes[2] = {lists[0].toText(), lists[1].toText()};
    KillRounds run;
    // The old list is on disk first. Round i saves lists[(i + 1) % 2], so round 0 writes the
    // 200-sign list.
    ASSERT_TRUE(lists[0].save(path).ok);
    bool newSeen = false;
    runKillRounds(
        run, [&](int i) { lists[(i + 1) % 2].save(path); },
        [&](int) {
            const QByteArray now = readAll(path);
            ASSERT_TRUE(now == bytes[0] || now == bytes[1]) << now.size() << " bytes";
            Status error;
            // Loading as well as comparing bytes shows the file left on disk still parses.
            ASSERT_TRUE(SignList::load(path, &error)) << error.message.toStdString();
            newSeen |= now == bytes[1];
        });
    EXPECT_GT(run.interrupted, 0);
    EXPECT_TRUE(newSeen) << "no save finished before a kill: the rounds tested nothing";
}
