#pragma once
// The commands of the document editor window, shared by its menus and
// toolbars.

#include "editor/documenteditor.h"

#include <QList>
#include <vector>

class QAction;

namespace dotsign {

// The menus and toolbars of the window.
enum class CommandPlace {
    FileMenu,
    EditMenu,
    InsertMenu,
    FormatMenu,
    TableMenu,
    ViewMenu,
    MainToolBar,
    PreviewToolBar,
    FormatToolBar
};

// Where a command shows: a menu or toolbar, and its group there. Groups
// follow one another in ascending order, divided by separators; within a
// group the commands keep the order of the command table.
struct CommandSpot
{
    CommandPlace place;
    int group;
};

struct PlacedCommand
{
    CommandSpot spot;
    QAction* action;
};

struct DocumentEditor::Actions
{
    QAction* newFile = nullptr;
    QAction* openFile = nullptr;
    QAction* saveFile = nullptr;
    QAction* saveAs = nullptr;
    QAction* exit = nullptr;

    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* selectAll = nullptr;
    QAction* find = nullptr;

    QAction* bold = nullptr;
    QAction* italic = nullptr;
    QAction* underline = nullptr;
    QAction* strike = nullptr;
    QAction* textColour = nullptr;
    QAction* textBackground = nullptr;
    QAction* paragraphBackground = nullptr;
    QAction* documentBackground = nullptr;
    QAction* alignLeft = nullptr;
    QAction* alignCenter = nullptr;
    QAction* alignRight = nullptr;
    QAction* alignJustify = nullptr;
    QAction* indentMore = nullptr;
    QAction* indentLess = nullptr;
    QAction* bullets = nullptr;
    QAction* numbering = nullptr;

    QAction* picture = nullptr;
    QAction* table = nullptr;
    QAction* rowAbove = nullptr;
    QAction* rowBelow = nullptr;
    QAction* columnLeft = nullptr;
    QAction* columnRight = nullptr;
    QAction* deleteRow = nullptr;
    QAction* deleteColumn = nullptr;
    QAction* mergeCells = nullptr;
    QAction* splitCell = nullptr;
    QAction* cellColour = nullptr;
    QAction* borderColour = nullptr;

    QAction* preview = nullptr;
    QAction* close = nullptr;

    // Every command's places, in the order of the command table.
    std::vector<PlacedCommand> placed;

    // Commands that only make sense inside a table.
    QList<QAction*> tableCommands() const
    {
        return {rowAbove,     rowBelow,   columnLeft, columnRight, deleteRow,
                deleteColumn, mergeCells, splitCell,  cellColour,  borderColour};
    }
};

} // namespace dotsign
