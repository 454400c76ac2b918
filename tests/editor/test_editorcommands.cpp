// The editor's command set as the operator meets it: every menu and toolbar
// in order, with captions, shortcuts, check marks, enabled states and icons,
// as the window opens on an empty zone document.

#include "editor/support_editor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QWidgetAction>

namespace dotsign::test {
namespace {

// "name caption [shortcut] [checkable] [checked] [disabled] [no icon]", "|"
// for a separator, "caption >" for a submenu and "[Class text]" for a widget.
QString describe(const QAction* action, QWidget* widget = nullptr)
{
    // The checks run in this order because separators and submenu entries are also actions. A
    // submenu is reduced to its caption, so its contents are not listed inside the parent menu.
    if (action->isSeparator())
        return QStringLiteral("|");
    if (action->menu())
        return action->text() + QStringLiteral(" >");
    // Only toolbar widgets are passed in. A label adds its trimmed text, and any other widget
    // shows just its class, so combo boxes and spin boxes are matched by type alone.
    if (widget) {
        const auto* label = qobject_cast<QLabel*>(widget);
        return QStringLiteral("[%1%2]").arg(QLatin1String(widget->metaObject()->className()),
                                            label ? QLatin1Char(' ') + label->text().trimmed() : QString());
    }
    // The object name comes first so each line stays tied to its command. PortableText gives the
    // same shortcut text on every platform, so the expected list can be fixed.
    QStringList parts = {action->objectName(), action->text()};
    if (!action->shortcut().isEmpty())
        parts << action->shortcut().toString(QKeySequence::PortableText);
    // Flags are added only when set, so a plain command line holds just its name, caption and
    // shortcut.
    if (action->isCheckable())
        parts << QStringLiteral("checkable");
    if (action->isChecked())
        parts << QStringLiteral("checked");
    if (!action->isEnabled())
        parts << QStringLiteral("disabled");
    // Only a missing icon is noted. Commands with icons need no marker, and the expected list
    // shows the exceptions.
    if (action->icon().isNull())
        parts << QStringLiteral("no icon");
    return parts.join(QLatin1Char(' '));
}

QStringList describe(QMenu* menu)
{
    // The title line ending in ':' marks where one menu's entries begin in the joined listing.
    QStringList lines = {menu->title() + QLatin1Char(':')};
    for (const QAction* action : menu->actions())
        lines << describe(action);
    return lines;
}

QStringList describe(QToolBar* bar)
{
    // A toolbar has no title to show, so its object name heads its lines.
    QStringList lines = {bar->objectName() + QLatin1Char(':')};
    for (QAction* action : bar->actions())
        lines << describe(action,
                          qobject_cast<QWidgetAction*>(action) ? bar->widgetForAction(action) : nullptr);
    return lines;
}

TEST_F(EditorTest, MenusAndToolbarsOfANewWindow)
{
    DocumentEditor* window = openEditor();
    QStringList got;
    // Each menu-bar entry is expected to carry a menu. A null menu() here would crash inside
    // describe.
    for (QAction* entry : window->menuBar()->actions())
        got << describe(entry->menu());
    // The toolbars are listed in a fixed order by object name, so the expected text does not
    // depend on the order the window built them in.
    for (const char* name : {"mainToolBar", "previewToolBar", "formatToolBar"})
        got << describe(window->findChild<QToolBar*>(QLatin1String(name)));

    // The expected state of a new window on an empty document. Undo, redo, cut and copy are
    // disabled with nothing to undo or select. Table commands are disabled with the caret outside
    // a table. Left alignment is checked.
    const QStringList want = {
        QStringLiteral("文件:"),
        QStringLiteral("newFile 新建文件 Ctrl+N"),
        QStringLiteral("openFile 打开文件 Ctrl+O"),
        QStringLiteral("saveFile 保存文件 Ctrl+S"),
        QStringLiteral("saveAs 另保存文件"),
        QStringLiteral("|"),
        QStringLiteral("exit 退出"),
        QStringLiteral("编辑:"),
        QStringLiteral("undo 撤销 Ctrl+Z disabled"),
        QStringLiteral("redo 重做 Ctrl+Y disabled"),
        QStringLiteral("|"),
        QStringLiteral("cut 剪切 Ctrl+X disabled"),
        QStringLiteral("copy 复制 Ctrl+C disabled"),
        QStringLiteral("paste 粘贴 Ctrl+V"),
        QStringLiteral("selectAll 全选 Ctrl+A no icon"),
        QStringLiteral("|"),
        QStringLiteral("find 查找和替换 Ctrl+F"),
        QStringLiteral("插入:"),
        QStringLiteral("picture 插入图片"),
        QStringLiteral("table 插入表格"),
        QStringLiteral("格式:"),
        QStringLiteral("bold 粗体 Ctrl+B checkable"),
        QStringLiteral("italic 斜体 Ctrl+I checkable"),
        QStringLiteral("underline 下划线 Ctrl+U checkable"),
        QStringLiteral("strike 删除线 checkable"),
        QStringLiteral("|"),
        QStringLiteral("textColour 文字颜色"),
        QStringLiteral("textBackground 文字背景色"),
        QStringLiteral("paragraphBackground 段落背景色"),
        QStringLiteral("documentBackground 文档背景色"),
        QStringLiteral("|"),
        QStringLiteral("alignLeft 左对齐 checkable checked"),
        QStringLiteral("alignCenter 居中 checkable"),
        QStringLiteral("alignRight 右对齐 checkable"),
        QStringLiteral("alignJustify 两端对齐 checkable"),
        QStringLiteral("|"),
        QStringLiteral("indentMore 增加缩进"),
        QStringLiteral("indentLess 减少缩进"),
        QStringLiteral("bullets 项目符号"),
        QStringLiteral("numbering 编号"),
        QStringLiteral("表格:"),
        QStringLiteral("table 插入表格"),
        QStringLiteral("|"),
        QStringLiteral("rowAbove 在上方插入行 disabled"),
        QStringLiteral("rowBelow 在下方插入行 disabled"),
        QStringLiteral("columnLeft 在左侧插入列 disabled"),
        QStringLiteral("columnRight 在右侧插入列 disabled"),
        QStringLiteral("|"),
        QStringLiteral("deleteRow 删除行 disabled"),
        QStringLiteral("deleteColumn 删除列 disabled"),
        QStringLiteral("|"),
        QStringLiteral("mergeCells 合并单元格 disabled"),
        QStringLiteral("splitCell 拆分单元格 disabled"),
        QStringLiteral("|"),
        QStringLiteral("cellColour 单元格颜色 disabled"),
        QStringLiteral("borderColour 表格边框颜色 disabled"),
        QStringLiteral("阅览:"),
        QStringLiteral("preview 阅览编辑 F5"),
        QStringLiteral("放大阅览 >"),
        QStringLiteral("|"),
        QStringLiteral("close 关闭编辑"),
        QStringLiteral("mainToolBar:"),
        QStringLiteral("newFile 新建文件 Ctrl+N"),
        QStringLiteral("openFile 打开文件 Ctrl+O"),
        QStringLiteral("saveFile 保存文件 Ctrl+S"),
        QStringLiteral("|"),
        QStringLiteral("undo 撤销 Ctrl+Z disabled"),
        QStringLiteral("redo 重做 Ctrl+Y disabled"),
        QStringLiteral("|"),
        QStringLiteral("cut 剪切 Ctrl+X disabled"),
        QStringLiteral("copy 复制 Ctrl+C disabled"),
        QStringLiteral("paste 粘贴 Ctrl+V"),
        QStringLiteral("find 查找和替换 Ctrl+F"),
        QStringLiteral("|"),
        QStringLiteral("picture 插入图片"),
        QStringLiteral("table 插入表格"),
        QStringLiteral("|"),
        QStringLiteral("rowAbove 在上方插入行 disabled"),
        QStringLiteral("rowBelow 在下方插入行 disabled"),
        QStringLiteral("columnLeft 在左侧插入列 disabled"),
        QStringLiteral("columnRight 在右侧插入列 disabled"),
        QStringLiteral("deleteRow 删除行 disabled"),
        QStringLiteral("deleteColumn 删除列 disabled"),
        QStringLiteral("mergeCells 合并单元格 disabled"),
        QStringLiteral("splitCell 拆分单元格 disabled"),
        QStringLiteral("cellColour 单元格颜色 disabled"),
        QStringLiteral("|"),
        QStringLiteral("documentBackground 文档背景色"),
        QStringLiteral("[QWidget]"),
        QStringLiteral("previewToolBar:"),
        QStringLiteral("preview 阅览编辑 F5"),
        QStringLiteral("close 关闭编辑"),
        QStringLiteral("formatToolBar:"),
        QStringLiteral("[QComboBox]"),
        QStringLiteral("[QComboBox]"),
        QStringLiteral("|"),
        QStringLiteral("bold 粗体 Ctrl+B checkable"),
        QStringLiteral("italic 斜体 Ctrl+I checkable"),
        QStringLiteral("underline 下划线 Ctrl+U checkable"),
        QStringLiteral("strike 删除线 checkable"),
        QStringLiteral("|"),
        QStringLiteral("textColour 文字颜色"),
        QStringLiteral("textBackground 文字背景色"),
        QStringLiteral("paragraphBackground 段落背景色"),
        QStringLiteral("|"),
        QStringLiteral("alignLeft 左对齐 checkable checked"),
        QStringLiteral("alignCenter 居中 checkable"),
        QStringLiteral("alignRight 右对齐 checkable"),
        QStringLiteral("alignJustify 两端对齐 checkable"),
        QStringLiteral("|"),
        QStringLiteral("indentMore 增加缩进"),
        QStringLiteral("indentLess 减少缩进"),
        QStringLiteral("bullets 项目符号"),
        QStringLiteral("numbering 编号"),
        QStringLiteral("|"),
        QStringLiteral("[QLabel 行距]"),
        QStringLiteral("[QSpinBox]"),
        QStringLiteral("[QLabel 下移]"),
        QStringLiteral("[QSpinBox]"),
    };
    // Compared as text, so that a failure shows the lines that differ.
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
}

// Hovering shows the caption and, where there is one, the shortcut; the
// status bar shows the caption.
TEST_F(EditorTest, CommandTipsNameTheShortcut)
{
    DocumentEditor* window = openEditor();
    for (const char* name : {"saveFile", "preview", "strike", "selectAll"}) {
        const QAction* action = window->findAction(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        // NativeText is the form shown to the operator, so the tip must show the shortcut the way
        // the platform shows it. strike has no shortcut, so its tip must be the caption alone.
        const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
        EXPECT_EQ(action->toolTip(), shortcut.isEmpty()
                                         ? action->text()
                                         : action->text() + QStringLiteral(" (%1)").arg(shortcut))
            << name;
        // The status tip never includes the shortcut, even for commands that have one.
        EXPECT_EQ(action->statusTip(), action->text()) << name;
    }
}

// The undo, clipboard and table commands follow the document and the caret.
TEST_F(EditorTest, CommandsFollowTheDocumentAndTheCaret)
{
    DocumentEditor* window = openEditor();
    QTextCursor cursor = window->textEdit()->textCursor();
    // Inserting "ab" and moving one step left with KeepAnchor selects the "b". That gives both
    // undo history and a selection, so undo, cut and copy turn on while the table commands stay
    // off.
    cursor.insertText(QStringLiteral("ab"));
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
    window->textEdit()->setTextCursor(cursor);
    EXPECT_TRUE(window->findAction(QStringLiteral("undo"))->isEnabled());
    EXPECT_TRUE(window->findAction(QStringLiteral("cut"))->isEnabled());
    EXPECT_TRUE(window->findAction(QStringLiteral("copy"))->isEnabled());
    EXPECT_FALSE(window->findAction(QStringLiteral("rowAbove"))->isEnabled());

    cursor.clearSelection();
    // After insertTable the cursor sits in the table's first cell. Putting it back on the widget
    // turns the cell commands on. Merging still needs several cells selected.
    cursor.insertTable(2, 2);
    window->textEdit()->setTextCursor(cursor);
    for (const char* name : {"rowAbove", "deleteColumn", "splitCell", "cellColour", "borderColour"})
        EXPECT_TRUE(window->findAction(QLatin1String(name))->isEnabled()) << name;
    EXPECT_FALSE(window->findAction(QStringLiteral("mergeCells"))->isEnabled()); // no cells selected

    // Undoing the recorded edits makes redo available.
    window->findAction(QStringLiteral("undo"))->trigger();
    window->findAction(QStringLiteral("undo"))->trigger();
    EXPECT_TRUE(window->findAction(QStringLiteral("redo"))->isEnabled());
}

} // namespace
} // namespace dotsign::test
