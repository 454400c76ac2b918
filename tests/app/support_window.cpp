/*
 * Stands in for the application's dialogs with ScriptedDialogs, which records every question,
 * message and error and answers questions from a queue. WindowFixture writes a project into a
 * temporary folder, assembles the real main window over it and drives its program tree with
 * synthetic mouse clicks. writeProject must run before open, because the window loads the project
 * when it is assembled. The destructor closes the window and fails the test for any error box the
 * test has not taken.
 */
#include "app/support_window.h"

#include "app/programrules.h"
#include "app/templatedialog.h"
#include "project/projectfile.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace dotsign {

bool ScriptedDialogs::question(QWidget*, const QString& text)
{
    questions.push_back(text);
    // Answers are consumed front first, in the order the questions are asked; once the queue is
    // empty, every question is answered Yes.
    if (answers.empty())
        return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedDialogs::information(QWidget*, const QString& text)
{
    messages.push_back(text);
}

void ScriptedDialogs::error(QWidget*, const QString&, const QString& text)
{
    // Errors go to both lists: messages keeps the full log, while errors holds only those the test
    // still has to claim.
    messages.push_back(text);
    errors.push_back(text);
}

int ScriptedDialogs::exec(QDialog& dialog)
{
    return onExec ? onExec(dialog) : int(QDialog::Rejected);
}

QString ScriptedDialogs::openFileName(QWidget*, const QString&, const QString&)
{
    return fileToOpen;
}

WindowFixture::WindowFixture()
{
    // The project lives at Project/Project.kvp inside the temporary folder, with its ExtFile
    // folder made up front, and the default project path names the same file.
    state.setProjectFile(dir.filePath(QStringLiteral("Project/Project.kvp")));
    QDir().mkpath(dir.filePath(QStringLiteral("Project/ExtFile")));
    state.defaultProjectFilePath = state.projectFilePath;
}

WindowFixture::~WindowFixture()
{
    if (window) {
        // Closing may ask two questions. Any question after these two falls back to Yes.
        dialogs.answers = {true, false}; // leave without saving
        window->close();
    }
    QStringList unexpected;
    for (const QString& text : dialogs.errors)
        unexpected << text;
    EXPECT_TRUE(unexpected.isEmpty())
        << "error boxes the test did not expect: " << unexpected.join(QStringLiteral(" | ")).toStdString();
}

void WindowFixture::writeProject(int width, int height, const std::vector<int>& templates,
                                 const std::function<void(ProjectState&)>& edit)
{
    ProjectState s;
    s.setProjectFile(state.projectFilePath);
    s.defaultProjectFilePath = state.projectFilePath;
    // Starts from what LoadProject reads at the fixture's path and then overwrites only the sizes,
    // the programs and whatever edit changes.
    ASSERT_TRUE(LoadProject(s, s.projectFilePath).ok);
    s.screen.screenWidth = width;
    s.screen.screenHeight = height;
    s.hw.screenWidth = width;
    s.hw.screenHeight = height;
    int n = 0;
    // Programs are numbered from 1 in the order of `templates`: {1, 3} makes program 1 with
    // template 1 and program 2 with template 3, and both counts become 2.
    for (int t : templates) {
        ++n;
        initNewProgram(s, n, t, 0);
    }
    s.screen.programCount = n;
    s.programTotal = n;
    if (edit)
        edit(s);
    const Status st = SaveProject(s, s.projectFilePath);
    ASSERT_TRUE(st.ok) << st.message.toStdString();
}

MainWindow& WindowFixture::open()
{
    // The assembly owns the window and `window` points into it, so discard clears the two
    // together.
    app = assembleMainWindow(state, dialogs);
    window = &app->window;
    window->show();
    return *window;
}

void WindowFixture::discard()
{
    window = nullptr;
    app.reset();
}

void WindowFixture::addProgram(int layoutTemplate)
{
    // The script picks the tile, clicks 确定 and returns whatever result that click left on the
    // dialog. Any other dialog is rejected.
    dialogs.onExec = [layoutTemplate](QDialog& d) {
        auto* dialog = qobject_cast<TemplateDialog*>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        QTest::mouseClick(dialog->tile(layoutTemplate), Qt::LeftButton);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("确定"))
                b->click();
        return dialog->result();
    };
    window->action(QStringLiteral("T_Add"))->trigger();
    // Resetting the hook afterwards keeps a later dialog from being answered by this script.
    dialogs.onExec = nullptr;
}

QTreeWidgetItem* WindowFixture::node(const QString& label, const QString& parentLabel) const
{
    for (QTreeWidgetItemIterator it(window->tree()); *it; ++it) {
        QTreeWidgetItem* n = *it;
        if (n->text(0) != label)
            continue;
        // An empty parentLabel matches the first node with the label anywhere. With a parentLabel
        // given, a top-level node never matches.
        if (parentLabel.isEmpty() || (n->parent() && n->parent()->text(0) == parentLabel))
            return n;
    }
    return nullptr;
}

void WindowFixture::click(const QString& label, const QString& parentLabel)
{
    QTreeWidgetItem* n = node(label, parentLabel);
    ASSERT_NE(n, nullptr) << label.toStdString();
    QTreeWidget* tree = window->tree();
    // Scrolling first keeps the item's rectangle inside the viewport, so the click at its centre
    // lands on it.
    tree->scrollToItem(n);
    const QRect r = tree->visualItemRect(n);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

QString WindowFixture::selectedLabel() const
{
    QTreeWidgetItem* n = window->tree()->currentItem();
    return n ? n->text(0) : QString();
}

QStringList WindowFixture::labels() const
{
    QStringList out;
    for (QTreeWidgetItemIterator it(window->tree()); *it; ++it)
        out << (*it)->text(0);
    return out;
}

} // namespace dotsign
