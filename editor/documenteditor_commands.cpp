// The command table of the document editor window: every command with its
// caption, picture, shortcut, what it does and where it shows, and the menus
// and toolbars built from it.

#include "editor/documenteditor.h"
#include "editor/documenteditor_actions.h"
#include "editor/editoricons.h"
#include "editor/previewpicture.h"
#include "editor/tableediting.h"
#include "render/richdocument.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <algorithm>
#include <functional>
#include <type_traits>

namespace dotsign {

namespace {

// What a command does when triggered: a member function of the window (given
// the action's checked state when it takes one) or a small lambda. The
// constructors are implicit so that the table lists handlers as they are.
class CommandHandler
{
public:
    // All three constructors reduce a handler to the same `std::function` shape, taking the window
    // and the checked state, so that `Row::run` can hold a plain command, a toggle or a lambda in
    // one field. This overload drops the checked state.
    CommandHandler(void (DocumentEditor::*member)())
        : m_run([member](DocumentEditor& window, bool) { (window.*member)(); })
    {}
    // Used by the checkable commands such as `toggleBold`, which need the action's new checked
    // state passed through from `triggered(bool)`.
    CommandHandler(void (DocumentEditor::*member)(bool))
        : m_run([member](DocumentEditor& window, bool checked) { (window.*member)(checked); })
    {}
    // Only callables that take no arguments enable this template. A member-function pointer is not
    // invocable on its own, so it never matches here and picks one of the two overloads above. The
    // lambda carries its own captured window, so the window argument is ignored.
    template <typename Lambda, typename = std::enable_if_t<std::is_invocable_v<Lambda>>>
    CommandHandler(Lambda lambda) : m_run([lambda](DocumentEditor&, bool) { lambda(); })
    {}

    // Called from the `triggered` connection made in `buildActions`, with the window itself and
    // the action's checked state.
    void operator()(DocumentEditor& window, bool checked) const { m_run(window, checked); }

private:
    std::function<void(DocumentEditor&, bool)> m_run;
};

// A command's places: pairs of place and group.
template <typename... More> std::vector<CommandSpot> places(CommandPlace place, int group, More... more)
{
    // Each call takes the first place and group pair and recurses on the rest. For example,
    // `places(FileMenu, 0, MainToolBar, 0)` yields `{{FileMenu,0},{MainToolBar,0}}`. The arguments
    // must come in pairs; with an odd count the recursive call has no group and does not compile.
    std::vector<CommandSpot> spots = {{place, group}};
    // `if constexpr` ends the recursion at compile time. A plain `if` would still have to compile
    // a `places()` call with no arguments, which has no matching overload.
    if constexpr (sizeof...(more) > 0) {
        const std::vector<CommandSpot> rest = places(more...);
        spots.insert(spots.end(), rest.begin(), rest.end());
    }
    return spots;
}

// `None` makes a plain action. `Toggle` and `Alignment` both make it checkable, and `Alignment`
// also puts it into the exclusive group built in `buildActions`.
enum class Check {
    None,
    Toggle,   // on or off by itself
    Alignment // one of the four exclusive alignments
};

// Adds the commands placed in `place` to a menu or toolbar, group after group.
void addPlaced(QWidget* target, const std::vector<PlacedCommand>& placed, CommandPlace place)
{
    // Picks out this target's commands while keeping the command table's order.
    std::vector<PlacedCommand> here;
    std::copy_if(placed.begin(), placed.end(), std::back_inserter(here),
                 [place](const PlacedCommand& p) { return p.spot.place == place; });
    // `stable_sort` keeps the table order inside each group; a plain sort could shuffle it. It
    // also lets a later row join an earlier group. On the main toolbar, `documentBackground` comes
    // before the picture and table rows in the table but has group 5, so it ends up after the
    // table commands in group 4.
    std::stable_sort(here.begin(), here.end(), [](const PlacedCommand& a, const PlacedCommand& b) {
        return a.spot.group < b.spot.group;
    });
    for (size_t i = 0; i < here.size(); ++i) {
        // A separator goes only between two neighbouring commands of different groups. So there is
        // never a leading or trailing one, and gaps in the group numbers add nothing. The
        // separator is parented to the target.
        if (i > 0 && here[i].spot.group != here[i - 1].spot.group) {
            auto* separator = new QAction(target);
            separator->setSeparator(true);
            target->addAction(separator);
        }
        target->addAction(here[i].action);
    }
}

} // namespace

// Builds one command as a child of the window. The object name is the key `findAction` searches
// on. When there is a shortcut, it is added to the tooltip in the platform's own text, as in "粗体
// (Ctrl+B)", while the status tip keeps the bare caption.
QAction* DocumentEditor::makeAction(const QString& name, const QString& text, const QIcon& icon,
                                    const QKeySequence& shortcut)
{
    auto* action = new QAction(icon, text, this);
    action->setObjectName(name);
    action->setToolTip(text);
    action->setStatusTip(text);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setToolTip(text + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) +
                           QStringLiteral(")"));
    }
    return action;
}

void DocumentEditor::buildActions()
{
    // `m_actions` must already exist here, and `m_edit` and `m_preview` are used below, so the
    // central area must be built before this runs.
    Actions& a = *m_actions;
    // A table command works on the cell under the caret, then the table
    // commands follow what is now under it.
    const auto onTable = [this](bool (*command)(const QTextCursor&)) {
        return [this, command] {
            command(m_edit->textCursor());
            updateTableActions();
        };
    };

    using P = CommandPlace;
    const QKeySequence noShortcut;
    // `action` is a reference into `Actions`, so the loop below can store each new action into its
    // named slot even though `rows` is `const`. It is the reference, not the slot, that is const.
    struct Row
    {
        QAction*& action;
        const char* name; // the object name, the same in every language
        QString caption;
        QIcon icon;
        QKeySequence shortcut;
        Check check;
        CommandHandler run;
        std::vector<CommandSpot> spots;
    };
    // Within one group of one menu or toolbar, the commands show in the order of these rows.
    const Row rows[] = {
        {a.newFile, "newFile", tr("新建文件"), editorIcon(EditorIcon::New), QKeySequence::New, Check::None,
         &DocumentEditor::runNew, places(P::FileMenu, 0, P::MainToolBar, 0)},
        {a.openFile, "openFile", tr("打开文件"), editorIcon(EditorIcon::Open), QKeySequence::Open,
         Check::None, &DocumentEditor::runOpen, places(P::FileMenu, 0, P::MainToolBar, 0)},
        {a.saveFile, "saveFile", tr("保存文件"), editorIcon(EditorIcon::Save), QKeySequence::Save,
         Check::None, &DocumentEditor::runSave, places(P::FileMenu, 0, P::MainToolBar, 0)},
        {a.saveAs, "saveAs", tr("另保存文件"), editorIcon(EditorIcon::SaveAs), noShortcut, Check::None,
         [this] {
             // The preview is refreshed whatever `SaveAs` returns, so it is redrawn even when the
             // save is cancelled.
             SaveAs();
             refreshPreview();
         },
         places(P::FileMenu, 0)},
        {a.exit, "exit", tr("退出"), editorIcon(EditorIcon::Close), noShortcut, Check::None,
         [this] { close(); }, places(P::FileMenu, 1)},

        {a.undo, "undo", tr("撤销"), editorIcon(EditorIcon::Undo), QKeySequence::Undo, Check::None,
         [this] { m_edit->undo(); }, places(P::EditMenu, 0, P::MainToolBar, 1)},
        {a.redo, "redo", tr("重做"), editorIcon(EditorIcon::Redo), QKeySequence::Redo, Check::None,
         [this] { m_edit->redo(); }, places(P::EditMenu, 0, P::MainToolBar, 1)},
        {a.cut, "cut", tr("剪切"), editorIcon(EditorIcon::Cut), QKeySequence::Cut, Check::None,
         [this] { m_edit->cut(); }, places(P::EditMenu, 1, P::MainToolBar, 2)},
        {a.copy, "copy", tr("复制"), editorIcon(EditorIcon::Copy), QKeySequence::Copy, Check::None,
         [this] { m_edit->copy(); }, places(P::EditMenu, 1, P::MainToolBar, 2)},
        {a.paste, "paste", tr("粘贴"), editorIcon(EditorIcon::Paste), QKeySequence::Paste, Check::None,
         [this] { m_edit->paste(); }, places(P::EditMenu, 1, P::MainToolBar, 2)},
        {a.selectAll, "selectAll", tr("全选"), QIcon(), QKeySequence::SelectAll, Check::None,
         [this] { m_edit->selectAll(); }, places(P::EditMenu, 1)},
        {a.find, "find", tr("查找和替换"), editorIcon(EditorIcon::Replace), QKeySequence::Find, Check::None,
         &DocumentEditor::showFindReplace, places(P::EditMenu, 2, P::MainToolBar, 2)},

        {a.bold, "bold", tr("粗体"), editorIcon(EditorIcon::Bold), QKeySequence::Bold, Check::Toggle,
         &DocumentEditor::toggleBold, places(P::FormatMenu, 0, P::FormatToolBar, 0)},
        {a.italic, "italic", tr("斜体"), editorIcon(EditorIcon::Italic), QKeySequence::Italic, Check::Toggle,
         &DocumentEditor::toggleItalic, places(P::FormatMenu, 0, P::FormatToolBar, 0)},
        {a.underline, "underline", tr("下划线"), editorIcon(EditorIcon::Underline), QKeySequence::Underline,
         Check::Toggle, &DocumentEditor::toggleUnderline, places(P::FormatMenu, 0, P::FormatToolBar, 0)},
        {a.strike, "strike", tr("删除线"), editorIcon(EditorIcon::Strike), noShortcut, Check::Toggle,
         &DocumentEditor::toggleStrike, places(P::FormatMenu, 0, P::FormatToolBar, 0)},

        {a.textColour, "textColour", tr("文字颜色"), editorIcon(EditorIcon::TextColour, defaultTextColour()),
         noShortcut, Check::None, &DocumentEditor::chooseTextColour,
         places(P::FormatMenu, 1, P::FormatToolBar, 1)},
        {a.textBackground, "textBackground", tr("文字背景色"),
         editorIcon(EditorIcon::TextBackground, Qt::black), noShortcut, Check::None,
         &DocumentEditor::chooseTextBackground, places(P::FormatMenu, 1, P::FormatToolBar, 1)},
        {a.paragraphBackground, "paragraphBackground", tr("段落背景色"),
         editorIcon(EditorIcon::ParagraphBackground, Qt::black), noShortcut, Check::None,
         &DocumentEditor::chooseParagraphBackground, places(P::FormatMenu, 1, P::FormatToolBar, 1)},
        {a.documentBackground, "documentBackground", tr("文档背景色"),
         editorIcon(EditorIcon::DocumentBackground, Qt::black), noShortcut, Check::None,
         &DocumentEditor::chooseDocumentBackground, places(P::FormatMenu, 1, P::MainToolBar, 5)},

        {a.alignLeft, "alignLeft", tr("左对齐"), editorIcon(EditorIcon::AlignLeft), noShortcut,
         Check::Alignment, [this] { setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); },
         places(P::FormatMenu, 2, P::FormatToolBar, 2)},
        {a.alignCenter, "alignCenter", tr("居中"), editorIcon(EditorIcon::AlignCenter), noShortcut,
         Check::Alignment, [this] { setAlignment(Qt::AlignHCenter); },
         places(P::FormatMenu, 2, P::FormatToolBar, 2)},
        {a.alignRight, "alignRight", tr("右对齐"), editorIcon(EditorIcon::AlignRight), noShortcut,
         Check::Alignment, [this] { setAlignment(Qt::AlignRight | Qt::AlignAbsolute); },
         places(P::FormatMenu, 2, P::FormatToolBar, 2)},
        {a.alignJustify, "alignJustify", tr("两端对齐"), editorIcon(EditorIcon::AlignJustify), noShortcut,
         Check::Alignment, [this] { setAlignment(Qt::AlignJustify); },
         places(P::FormatMenu, 2, P::FormatToolBar, 2)},

        {a.indentMore, "indentMore", tr("增加缩进"), editorIcon(EditorIcon::IndentMore), noShortcut,
         Check::None, [this] { changeIndent(1); }, places(P::FormatMenu, 3, P::FormatToolBar, 3)},
        {a.indentLess, "indentLess", tr("减少缩进"), editorIcon(EditorIcon::IndentLess), noShortcut,
         Check::None, [this] { changeIndent(-1); }, places(P::FormatMenu, 3, P::FormatToolBar, 3)},
        {a.bullets, "bullets", tr("项目符号"), editorIcon(EditorIcon::Bullets), noShortcut, Check::None,
         [this] { toggleList(false); }, places(P::FormatMenu, 3, P::FormatToolBar, 3)},
        {a.numbering, "numbering", tr("编号"), editorIcon(EditorIcon::Numbering), noShortcut, Check::None,
         [this] { toggleList(true); }, places(P::FormatMenu, 3, P::FormatToolBar, 3)},

        {a.picture, "picture", tr("插入图片"), editorIcon(EditorIcon::Picture), noShortcut, Check::None,
         &DocumentEditor::insertPicture, places(P::InsertMenu, 0, P::MainToolBar, 3)},
        {a.table, "table", tr("插入表格"), editorIcon(EditorIcon::Table), noShortcut, Check::None,
         &DocumentEditor::chooseAndInsertTable, places(P::InsertMenu, 0, P::TableMenu, 0, P::MainToolBar, 3)},

        {a.rowAbove, "rowAbove", tr("在上方插入行"), editorIcon(EditorIcon::RowAbove), noShortcut,
         Check::None, onTable([](const QTextCursor& c) { return insertTableRow(c, false); }),
         places(P::TableMenu, 1, P::MainToolBar, 4)},
        {a.rowBelow, "rowBelow", tr("在下方插入行"), editorIcon(EditorIcon::RowBelow), noShortcut,
         Check::None, onTable([](const QTextCursor& c) { return insertTableRow(c, true); }),
         places(P::TableMenu, 1, P::MainToolBar, 4)},
        {a.columnLeft, "columnLeft", tr("在左侧插入列"), editorIcon(EditorIcon::ColumnLeft), noShortcut,
         Check::None, onTable([](const QTextCursor& c) { return insertTableColumn(c, false); }),
         places(P::TableMenu, 1, P::MainToolBar, 4)},
        {a.columnRight, "columnRight", tr("在右侧插入列"), editorIcon(EditorIcon::ColumnRight), noShortcut,
         Check::None, onTable([](const QTextCursor& c) { return insertTableColumn(c, true); }),
         places(P::TableMenu, 1, P::MainToolBar, 4)},
        {a.deleteRow, "deleteRow", tr("删除行"), editorIcon(EditorIcon::DeleteRow), noShortcut, Check::None,
         onTable(&removeTableRows), places(P::TableMenu, 2, P::MainToolBar, 4)},
        {a.deleteColumn, "deleteColumn", tr("删除列"), editorIcon(EditorIcon::DeleteColumn), noShortcut,
         Check::None, onTable(&removeTableColumns), places(P::TableMenu, 2, P::MainToolBar, 4)},
        {a.mergeCells, "mergeCells", tr("合并单元格"), editorIcon(EditorIcon::MergeCells), noShortcut,
         Check::None, onTable(&mergeTableCells), places(P::TableMenu, 3, P::MainToolBar, 4)},
        {a.splitCell, "splitCell", tr("拆分单元格"), editorIcon(EditorIcon::SplitCell), noShortcut,
         Check::None, onTable(&splitTableCell), places(P::TableMenu, 3, P::MainToolBar, 4)},
        {a.cellColour, "cellColour", tr("单元格颜色"), editorIcon(EditorIcon::CellColour, Qt::black),
         noShortcut, Check::None, &DocumentEditor::chooseCellColour,
         places(P::TableMenu, 4, P::MainToolBar, 4)},
        {a.borderColour, "borderColour", tr("表格边框颜色"), editorIcon(EditorIcon::Table), noShortcut,
         Check::None, &DocumentEditor::chooseTableBorderColour, places(P::TableMenu, 4)},

        {a.preview, "preview", tr("阅览编辑"), editorIcon(EditorIcon::Preview), QKeySequence(Qt::Key_F5),
         Check::None, &DocumentEditor::refreshPreview, places(P::ViewMenu, 0, P::PreviewToolBar, 0)},
        {a.close, "close", tr("关闭编辑"), editorIcon(EditorIcon::Close), noShortcut, Check::None,
         [this] { close(); }, places(P::ViewMenu, 1, P::PreviewToolBar, 0)},
    };

    // The exclusive group unchecks the other three alignments whenever one is checked.
    // `updateFormatActions` relies on this, since it only ever checks one of them.
    auto* alignments = new QActionGroup(this);
    for (const Row& row : rows) {
        QAction* action = makeAction(QLatin1String(row.name), row.caption, row.icon, row.shortcut);
        row.action = action;
        action->setCheckable(row.check != Check::None);
        if (row.check == Check::Alignment)
            alignments->addAction(action);
        // `run` is copied into the connection because `rows` is a local array that is gone when
        // `buildActions` returns.
        connect(action, &QAction::triggered, this,
                [this, run = row.run](bool checked) { run(*this, checked); });
        // One entry per spot, so the same action can show in several places. "table", for example,
        // appears in the insert menu, the table menu and the main toolbar.
        for (const CommandSpot& spot : row.spots)
            a.placed.push_back({spot, action});
    }
    // Left alignment starts checked, matching the fallback branch in `updateFormatActions`.
    a.alignLeft->setChecked(true);
    // The preview's zoom entries follow "阅览编辑" in the view menu.
    QAction* zoom = m_preview->zoomMenu()->menuAction();
    // The preview's zoom submenu is added after all rows with view-menu group 0. The stable sort
    // therefore places it right after "阅览编辑" and before the separator and "关闭编辑" of group 1.
    zoom->setText(tr("放大阅览"));
    a.placed.push_back({{P::ViewMenu, 0}, zoom});
}

void DocumentEditor::buildMenus()
{
    // The menu bar's order comes from this array, not from the order of the `CommandPlace` values.
    const std::pair<QString, CommandPlace> menus[] = {
        {tr("文件"), CommandPlace::FileMenu},   {tr("编辑"), CommandPlace::EditMenu},
        {tr("插入"), CommandPlace::InsertMenu}, {tr("格式"), CommandPlace::FormatMenu},
        {tr("表格"), CommandPlace::TableMenu},  {tr("阅览"), CommandPlace::ViewMenu},
    };
    for (const auto& [title, place] : menus)
        addPlaced(menuBar()->addMenu(title), m_actions->placed, place);
}

void DocumentEditor::buildToolBars()
{
    const std::vector<PlacedCommand>& placed = m_actions->placed;
    QToolBar* main = addToolBar(tr("常用"));
    main->setObjectName(QStringLiteral("mainToolBar"));
    addPlaced(main, placed, CommandPlace::MainToolBar);
    // The expanding spacer lets the common toolbar take the free width of its row, so the preview
    // toolbar added next to it sits at the row's right end.
    auto* spacer = new QWidget(main);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    main->addWidget(spacer);
    auto* commands = addToolBar(tr("阅览"));
    commands->setObjectName(QStringLiteral("previewToolBar"));
    // Only the preview toolbar shows captions beside its icons.
    commands->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addPlaced(commands, placed, CommandPlace::PreviewToolBar);

    // The break starts a new toolbar row, so the format toolbar always sits below the other two.
    addToolBarBreak();
    QToolBar* format = addToolBar(tr("格式"));
    format->setObjectName(QStringLiteral("formatToolBar"));
    // The font boxes and spin boxes must already exist, from `buildBoxes`, before the toolbars are
    // built; otherwise null widgets would be added.
    format->addWidget(m_fontName);
    format->addWidget(m_fontSize);
    format->addSeparator();
    addPlaced(format, placed, CommandPlace::FormatToolBar);
    format->addSeparator();
    format->addWidget(new QLabel(tr(" 行距 "), format));
    format->addWidget(m_lineSpacing);
    format->addWidget(new QLabel(tr(" 下移 "), format));
    format->addWidget(m_topMargin);

    // All three toolbars share a 20-pixel icon size and cannot be dragged away.
    for (QToolBar* bar : {main, commands, format}) {
        bar->setIconSize(QSize(20, 20));
        bar->setMovable(false);
    }
}

// Reads the undo and redo availability from the document itself, so the buttons reflect the whole
// document's undo stack.
void DocumentEditor::updateUndoActions()
{
    m_actions->undo->setEnabled(m_doc.document()->isUndoAvailable());
    m_actions->redo->setEnabled(m_doc.document()->isRedoAvailable());
}

// Outside a table every table command is disabled. Merging also needs a complex selection, meaning
// a selection that spans several cells; a single cell or plain text is not enough.
void DocumentEditor::updateTableActions()
{
    const QTextCursor cursor = m_edit->textCursor();
    const bool inTable = cursor.currentTable() != nullptr;
    for (QAction* action : m_actions->tableCommands())
        action->setEnabled(inTable);
    m_actions->mergeCells->setEnabled(inTable && cursor.hasComplexSelection());
}

void DocumentEditor::updateFormatActions(const QTextCharFormat& format)
{
    const Actions& a = *m_actions;
    // Bold shows as on for any weight at or above `QFont::Bold`, so heavier weights also check it.
    a.bold->setChecked(format.fontWeight() >= QFont::Bold);
    a.italic->setChecked(format.fontItalic());
    a.underline->setChecked(format.fontUnderline());
    a.strike->setChecked(format.fontStrikeOut());
    const Qt::Alignment alignment = m_edit->alignment();
    // The tests run in this order. Anything without the centre, right or justify flags falls back
    // to left, which covers plain `AlignLeft`, `AlignLeft | AlignAbsolute` and the default leading
    // alignment.
    if (alignment & Qt::AlignHCenter)
        a.alignCenter->setChecked(true);
    else if (alignment & Qt::AlignRight)
        a.alignRight->setChecked(true);
    else if (alignment & Qt::AlignJustify)
        a.alignJustify->setChecked(true);
    else
        a.alignLeft->setChecked(true);
    // A change of formatting usually follows an edit or a caret move, so the undo buttons are
    // brought up to date at the same time.
    updateUndoActions();
}

// Searches the window's children recursively by object name and returns null when none matches. If
// two children share a name, only one is returned.
QAction* DocumentEditor::findAction(const QString& name) const
{
    return findChild<QAction*>(name);
}

} // namespace dotsign
