#include "app/support_window.h"

#include "app/dialogs.h"
#include "app/projectcommands.h"
#include "app/textpanel.h"
#include "project/zonefiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

const QString kExitQuestion = QStringLiteral("请确定是否退出该系统?\r\n退出按'Yes',不退出按'NO'.");
const QString kSaveQuestion = QStringLiteral("请确定是否保存信息?\r\n保存按'Yes',不保存按'NO'.");

// Notes when the saving window shows and hides, with the number of messages
// shown so far: it must be up while the project is written and gone before
// "保存成功!" is shown.
class ProgressWatcher : public QObject
{
public:
    ProgressWatcher(QWidget* progress, const ScriptedDialogs& dialogs) : m_dialogs(dialogs)
    {
        progress->installEventFilter(this);
    }
    QStringList log;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            log << QStringLiteral("%1@%2")
                       .arg(event->type() == QEvent::Show ? QStringLiteral("show") : QStringLiteral("hide"))
                       .arg(m_dialogs.messages.size());
        return QObject::eventFilter(watched, event);
    }

private:
    const ScriptedDialogs& m_dialogs;
};

} // namespace

TEST(MainWindowClose, UnmodifiedAsksOnlyTheExitQuestion)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    f.dialogs.answers = {false};
    EXPECT_FALSE(w.close()); // No keeps the window open
    EXPECT_TRUE(w.isVisible());
    f.dialogs.answers = {true};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(f.dialogs.questions, (std::vector<QString>{kExitQuestion, kExitQuestion}));
    f.discard();
}

TEST(MainWindowClose, EditedTextAsksToSaveAndSaves)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* text = w.findChild<TextPanel*>();
    QTest::keyClicks(text->memo(), QStringLiteral("AB"));
    EXPECT_EQ(f.state.modifiedFlag, 100);
    EXPECT_EQ(f.state.program(1).zone(1).zoneText, QStringLiteral("AB"));
    f.dialogs.answers = {true, true};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(f.dialogs.questions, (std::vector<QString>{kExitQuestion, kSaveQuestion}));
    f.discard();

    // The saved project has the text.
    WindowFixture g;
    g.state.setProjectFile(f.state.projectFilePath);
    g.open();
    EXPECT_EQ(g.state.program(1).zone(1).zoneText, normaliseZoneText(QStringLiteral("AB")));
}

// After either save nothing counts as changed: leaving asks only whether to
// leave, not whether to save what was just saved.
TEST(MainWindowClose, EverySaveClearsTheModifiedMark)
{
    for (const char* save : {"N_Save", "T_Save"}) {
        SCOPED_TRACE(save);
        WindowFixture f;
        f.writeProject(128, 32, {1});
        MainWindow& w = f.open();
        QTest::keyClicks(w.findChild<TextPanel*>()->memo(), QStringLiteral("X"));
        EXPECT_EQ(f.state.modifiedFlag, 100);
        w.action(QString::fromLatin1(save))->trigger();
        ASSERT_FALSE(f.dialogs.messages.empty());
        EXPECT_EQ(f.dialogs.messages.back(), QStringLiteral("保存成功!"));
        EXPECT_EQ(f.state.modifiedFlag, 0);
        EXPECT_TRUE(w.edits().armed());
        f.dialogs.answers = {true};
        EXPECT_TRUE(w.close());
        EXPECT_EQ(f.dialogs.questions, std::vector<QString>{kExitQuestion});
        f.discard();
    }
}

TEST(MainWindowClose, ToolbarSaveSelectsTheFirstZoneAgain)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    QTest::keyClicks(w.findChild<TextPanel*>()->memo(), QStringLiteral("X"));
    w.action(QStringLiteral("T_Save"))->trigger();
    EXPECT_EQ(f.selectedLabel(), QStringLiteral("分区1*"));
    EXPECT_TRUE(w.edits().armed());
}

TEST(MainWindowClose, AFailedSaveLeavesTheEditorStoringEdits)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* memo = w.findChild<TextPanel*>()->memo();
    QTest::keyClicks(memo, QStringLiteral("X"));
    // The zone's text file cannot be written: a folder has its name.
    const QString textFile = zoneTextFilePath(f.state, 1, 1);
    QFile::remove(textFile);
    ASSERT_TRUE(QDir().mkpath(textFile));
    w.action(QStringLiteral("N_Save"))->trigger();
    ASSERT_FALSE(f.dialogs.messages.empty());
    EXPECT_NE(f.dialogs.messages.back(), QStringLiteral("保存成功!"));
    const std::vector<QString> errors = f.dialogs.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("0-0-1.txt"))) << errors.front().toStdString();
    EXPECT_TRUE(w.edits().armed());
    QTest::keyClicks(memo, QStringLiteral("Y"));
    EXPECT_EQ(f.state.program(1).zone(1).zoneText, QStringLiteral("XY"));
}

// Closing with unsaved changes saves as the menu's "保存" does: the saving
// window is up while the project is written and gone before "保存成功!".
TEST(MainWindowClose, SavingOnCloseShowsTheSavingWindowAsTheMenuSaveDoes)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    ProgressWatcher watcher(w.findChild<SaveProgress*>(), f.dialogs);
    QTest::keyClicks(w.findChild<TextPanel*>()->memo(), QStringLiteral("AB"));

    w.action(QStringLiteral("N_Save"))->trigger();
    EXPECT_EQ(watcher.log, (QStringList{QStringLiteral("show@0"), QStringLiteral("hide@0")}));
    EXPECT_EQ(f.dialogs.messages, std::vector<QString>{QStringLiteral("保存成功!")});

    QTest::keyClicks(w.findChild<TextPanel*>()->memo(), QStringLiteral("C"));
    watcher.log.clear();
    f.dialogs.messages.clear();
    f.dialogs.answers = {true, true};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(watcher.log, (QStringList{QStringLiteral("show@0"), QStringLiteral("hide@0")}));
    EXPECT_EQ(f.dialogs.messages, std::vector<QString>{QStringLiteral("保存成功!")});
    f.discard();
}

// "保存成功!" is a box with one button, Yes.
TEST(MainWindowClose, SavedBoxHasASingleYesButton)
{
    const auto box = makeSuccessBox(nullptr, QStringLiteral("保存成功!"));
    EXPECT_EQ(box->text(), QStringLiteral("保存成功!"));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().first()), QMessageBox::Yes);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
}

// A character the text file cannot hold stops the save with its name; the
// zone file keeps its text (no "?"), the edit still counts as unsaved and
// leaving with "save" keeps the window open.
TEST(MainWindowClose, ASaveThatWouldLoseCharactersIsRefused)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* memo = w.findChild<TextPanel*>()->memo();
    memo->setPlainText(QStringLiteral("苹果"));
    w.action(QStringLiteral("N_Save"))->trigger();
    const QString textFile = zoneTextFilePath(f.state, 1, 1);
    QFile before(textFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray saved = before.readAll();
    before.close();

    memo->setPlainText(QStringLiteral("苹果🍎"));
    f.dialogs.messages.clear();
    w.action(QStringLiteral("N_Save"))->trigger();
    const std::vector<QString> refused = f.dialogs.takeErrors();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused.front().contains(QStringLiteral("🍎"))) << refused.front().toStdString();
    EXPECT_EQ(f.dialogs.messages, refused) << "no 保存成功!";
    QFile after(textFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), saved);
    EXPECT_EQ(f.state.modifiedFlag, 100);

    f.dialogs.answers = {true, true};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(f.dialogs.takeErrors().size(), 1u) << "saving on the way out is refused the same way";
    EXPECT_EQ(f.state.zone(1, 1).zoneText, QStringLiteral("苹果🍎"));
    f.discard();
}
