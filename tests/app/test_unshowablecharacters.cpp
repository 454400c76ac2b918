// Which characters the sign cannot show is decided once: the text editor's
// warning under the text and the pre-send check (the findings window and
// `dotsign-cli check`) name the same characters.

#include "app/support_window.h"

#include "app/textpanel.h"
#include "download/contentcheck.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// The characters of the text editor's warning, or empty when it is hidden.
QString warned(TextPanel& panel)
{
    auto* label = panel.findChild<QLabel*>(QStringLiteral("unsupportedLabel"));
    return label && label->isVisibleTo(&panel) ? label->text() : QString();
}

QString checked(const ProjectState& state)
{
    for (const Finding& f : checkProject(state)) {
        if (f.code == QLatin1String("text-outside-gbk"))
            return f.message;
    }
    return QString();
}

} // namespace

TEST(UnshowableCharacters, TheEditorsWarningAndTheCheckAgree)
{
    const struct
    {
        const char* character;
        bool shown;
    } cases[] = {
        {"€", true},  {"é", true},  {"①", true},  {"—", true},  {"～", true}, {"㎡", true}, {"·", true},
        {"😀", false}, {"™", false}, {"©", false}, {"®", false}, {"ß", false}, {"•", false}, {"〜", false},
    };
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* panel = w.findChild<TextPanel*>();
    ASSERT_NE(panel, nullptr);
    for (const auto& c : cases) {
        const QString ch = QString::fromUtf8(c.character);
        SCOPED_TRACE(c.character);
        panel->memo()->setPlainText(QStringLiteral("特价") + ch);
        ASSERT_EQ(f.state.zone(1, 1).zoneText, QStringLiteral("特价") + ch);
        const QString warning = warned(*panel);
        const QString finding = checked(f.state);
        EXPECT_EQ(warning.contains(ch), !c.shown) << warning.toStdString();
        EXPECT_EQ(finding.contains(ch), !c.shown) << finding.toStdString();
    }
}
