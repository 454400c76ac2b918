// Findings in the page's language, whatever language another thread speaks
// at the same time: the language is chosen per call and per thread, never by
// swapping a translator for the whole process.
#include "download/contentcheck.h"
#include "project/messagecatalogue.h"
#include "service/servicelanguage.h"
#include "support_service.h"

#include <QFile>
#include <QSemaphore>
#include <gtest/gtest.h>
#include <thread>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// The message of the data-file finding of program 1 zone 1.
QString missingDataMessage(const QList<Finding>& findings)
{
    for (const Finding& f : findings)
        if (f.code == QLatin1String("data-file-missing") && f.program == 1 && f.zone == 1)
            return f.message;
    return QString();
}

TEST(MessageCatalogue, EachThreadGetsTheLanguageItAskedFor)
{
    ServiceProject project;
    ASSERT_TRUE(project.ok);
    ASSERT_TRUE(QFile::remove(project.dataFile));
    const ProjectDocument state = project.load();

    const QString english = missingDataMessage(checkProject(state, serviceLanguage(true)));
    const QString chinese = missingDataMessage(checkProject(state, serviceLanguage(false)));
    EXPECT_TRUE(english.startsWith(QLatin1String("Program 1 zone 1: The data file ")))
        << english.toStdString();
    EXPECT_TRUE(
        english.endsWith(QLatin1String(" does not exist. When sent, the zone shows its own stored text.")))
        << english.toStdString();
    EXPECT_TRUE(chinese.startsWith(QStringLiteral("节目1 分区1：数据文件 "))) << chinese.toStdString();
    EXPECT_EQ(missingDataMessage(checkProject(state)), chinese) << "the process's language is Chinese";

    // One thread holds English while the other checks: a translator put in
    // for the whole process would turn the other's findings English too.
    QSemaphore englishHeld, otherDone;
    QString heldText;
    std::thread holder([&] {
        const MessageScope scope(serviceLanguage(true));
        englishHeld.release();
        otherDone.acquire();
        heldText = translate("DataBinding", "数据文件 %1 不存在。");
    });
    englishHeld.acquire();
    const QString whileHeld = missingDataMessage(checkProject(state));
    otherDone.release();
    holder.join();
    EXPECT_EQ(whileHeld, chinese);
    EXPECT_EQ(heldText, QStringLiteral("The data file %1 does not exist."));
    EXPECT_EQ(translate("DataBinding", "数据文件 %1 不存在。"), QStringLiteral("数据文件 %1 不存在。"));
    // A text the catalogue lacks stays as written, with its count filled in as the process's would be.
    EXPECT_EQ(serviceLanguage(true).translate("Nowhere", "%n 个节目", nullptr, 3),
              QStringLiteral("3 个节目"));
    EXPECT_EQ(translate("Nowhere", "%n 个节目", nullptr, 3), QStringLiteral("3 个节目"));

    // Both languages checked at the same time, again and again.
    QStringList fromEnglish, fromChinese;
    std::thread englishThread([&] {
        for (int i = 0; i < 6; ++i)
            fromEnglish.append(missingDataMessage(checkProject(state, serviceLanguage(true))));
    });
    for (int i = 0; i < 6; ++i)
        fromChinese.append(missingDataMessage(checkProject(state, serviceLanguage(false))));
    englishThread.join();
    EXPECT_EQ(fromEnglish, QStringList(6, english));
    EXPECT_EQ(fromChinese, QStringList(6, chinese));
}

} // namespace
