// Enter in the text box starts no new line on the sign: the note under the
// box says so while the text holds a line break, and only then.

#include "app/support_window.h"

#include "app/textpanel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(LineBreakNote, ShownWhileTheTextHoldsALineBreak)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* panel = w.findChild<TextPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* note = panel->findChild<QLabel*>(QStringLiteral("lineBreakLabel"));
    ASSERT_NE(note, nullptr);

    const struct
    {
        const char* text;
        bool shown;
    } cases[] = {{"今日特价", false}, {"今日特价\n鸡蛋", true}, {"今日特价 鸡蛋", false}, {"\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        panel->memo()->setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(note->isVisibleTo(panel), c.shown);
    }
    EXPECT_TRUE(note->text().contains(QStringLiteral("两个空白"))) << note->text().toStdString();
}
