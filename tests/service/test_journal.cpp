// The journal: one JSON object per line, the latest outcome per sign read
// back across the rotation, and lines that cannot be read passed over.
#include "service/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

QJsonObject sendLine(const QString& sign, const QString& outcome, const QString& message = QString())
{
    return {{QStringLiteral("kind"), QStringLiteral("send")},
            {QStringLiteral("sign"), sign},
            {QStringLiteral("outcome"), outcome},
            {QStringLiteral("message"), message}};
}

TEST(Journal, LatestOutcomePerSignAcrossTheRotation)
{
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral(".dotsign-service.journal")));
    EXPECT_TRUE(Journal::latestPerSign(journal.path()).empty());
    ASSERT_TRUE(journal.append(sendLine(QStringLiteral("门口"), QStringLiteral("done"))).ok);
    ASSERT_TRUE(journal.append(sendLine(QStringLiteral("柜台"), QStringLiteral("done"))).ok);
    // Fill the file past the rotation size with another sign's lines.
    const QString filler(2000, QLatin1Char('x'));
    while (QFileInfo(journal.path()).size() <= kJournalRotateBytes)
        ASSERT_TRUE(journal.append(sendLine(QStringLiteral("仓库"), QStringLiteral("failed"), filler)).ok);
    ASSERT_TRUE(
        journal.append(sendLine(QStringLiteral("门口"), QStringLiteral("failed"), QStringLiteral("超时")))
            .ok);
    ASSERT_TRUE(QFileInfo::exists(journal.path() + QStringLiteral(".1")));
    EXPECT_LT(QFileInfo(journal.path()).size(), 4096);
    {
        QFile f(journal.path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("{not json\n{\"kind\":\"change\",\"origin\":\"127.0.0.1\"}\n");
    }

    const auto latest = Journal::latestPerSign(journal.path());
    ASSERT_EQ(latest.size(), 3u);
    EXPECT_EQ(latest.at(QStringLiteral("门口")).value(QStringLiteral("outcome")).toString(),
              QStringLiteral("failed"));
    EXPECT_EQ(latest.at(QStringLiteral("门口")).value(QStringLiteral("message")).toString(),
              QStringLiteral("超时"));
    EXPECT_EQ(latest.at(QStringLiteral("柜台")).value(QStringLiteral("outcome")).toString(),
              QStringLiteral("done"));
    EXPECT_TRUE(latest.at(QStringLiteral("柜台"))
                    .value(QStringLiteral("time"))
                    .toString()
                    .endsWith(QLatin1Char('Z')));
    const auto done = Journal::latestDonePerSign(journal.path());
    EXPECT_EQ(done.count(QStringLiteral("门口")), 1u);
    EXPECT_EQ(done.count(QStringLiteral("仓库")), 0u);
}

// A line that cannot be written now is not lost: it goes out, in order,
// with the next one that can.
TEST(Journal, LinesThatCannotBeWrittenWaitForTheNextWrite)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("later"));
    Journal journal(folder + QStringLiteral("/.dotsign-service.journal"));
    EXPECT_FALSE(journal.append(sendLine(QStringLiteral("门口"), QStringLiteral("skipped"))).ok);
    EXPECT_FALSE(journal.append(sendLine(QStringLiteral("柜台"), QStringLiteral("skipped"))).ok);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(journal.append(sendLine(QStringLiteral("门口"), QStringLiteral("done"))).ok);
    QFile file(journal.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).contains("skipped") && lines.at(0).contains("门口"));
    EXPECT_TRUE(lines.at(1).contains("skipped") && lines.at(1).contains("柜台"));
    EXPECT_TRUE(lines.at(2).contains("done"));
}

} // namespace
