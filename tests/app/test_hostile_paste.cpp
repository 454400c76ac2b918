// A megabyte of text pasted into a text zone: the window takes it, says
// that the sign shows only its beginning, and the whole text is saved and
// read back; a short text again takes the message away. How long the paste and a keystroke after it take is
// recorded as properties (never asserted).

#include "app/support_window.h"

#include "app/textpanel.h"
#include "project/projectfile.h"
#include "project/zonefiles.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(HostilePaste, AMegabyteOfTextInATextZoneIsKeptWhole)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* panel = w.findChild<TextPanel*>();
    ASSERT_NE(panel, nullptr);

    // Mixed one- and two-byte characters with line breaks, about 1 MB.
    const QString line =
        QStringLiteral("今日特价 Special offer 12.5 元 ") + QStringLiteral("欢迎光临").repeated(10);
    QString text;
    while (text.size() < 1024 * 1024 / 2)
        text += line + QLatin1Char('\n');
    QElapsedTimer clock;
    clock.start();
    panel->memo()->selectAll();
    panel->memo()->insertPlainText(text);
    ::testing::Test::RecordProperty("paste_ms", static_cast<int>(clock.elapsed()));
    clock.restart();
    QTest::keyClicks(panel->memo(), QStringLiteral("X"));
    ::testing::Test::RecordProperty("keystroke_after_paste_ms", static_cast<int>(clock.elapsed()));

    // The sign shows only the beginning; the operator is told, and nothing is cut.
    auto* tooLong = panel->findChild<QLabel*>(QStringLiteral("textTooLongLabel"));
    ASSERT_NE(tooLong, nullptr);
    EXPECT_TRUE(tooLong->isVisibleTo(panel));
    QString expected = text + QLatin1Char('X');
    expected.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    ASSERT_EQ(f.state.zone(1, 1).zoneText, expected);

    ASSERT_TRUE(SaveProject(f.state, f.state.projectFilePath).ok);
    ProjectState loaded;
    loaded.setProjectFile(f.state.projectFilePath);
    ASSERT_TRUE(LoadProject(loaded, f.state.projectFilePath).ok);
    // The text file ends its last line, as every zone text file does.
    EXPECT_EQ(loaded.zone(1, 1).zoneText, normaliseZoneText(expected));

    panel->memo()->setPlainText(QStringLiteral("特价"));
    EXPECT_FALSE(tooLong->isVisibleTo(panel));
}
