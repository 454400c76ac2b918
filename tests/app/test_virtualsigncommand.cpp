// The virtual sign's command joins the send menu whatever language the menu
// titles are shown in.
#include "support_translator.h"
#include "support_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

using namespace dotsign;

TEST(VirtualSignCommand, ItemJoinsTheSendMenuInAnyLanguage)
{
    // Runs once with no translator, where the titles stay as the Chinese source strings, and once
    // with a translator that maps the five MainWindow menu titles to English.
    for (bool english : {false, true}) {
        SCOPED_TRACE(english);
        // Built before the fixture opens the window, so the window sets its titles with the
        // translator already in place; the unique_ptr destroys it at the end of each round.
        std::unique_ptr<test::RuleTranslator> translator(
            english ? new test::RuleTranslator("dotsign::MainWindow", {{"文件", "&File"},
                                                                       {"节目", "&Program"},
                                                                       {"设置", "&Settings"},
                                                                       {"发送", "S&end"},
                                                                       {"帮助", "&Help"}})
                    : nullptr);
        WindowFixture f;
        f.writeProject(128, 32, {1});
        MainWindow& w = f.open();

        // Menu and item are found by object name rather than by title, so the lookups work in
        // either language.
        auto* send = w.findChild<QMenu*>(QStringLiteral("M_Send"));
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->title(), english ? QStringLiteral("S&end") : QStringLiteral("发送"));
        auto* item = w.findChild<QAction*>(QStringLiteral("N_VirtualSign"));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(send->actions().contains(item));
    }
}
