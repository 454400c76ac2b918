#include "editor/openeditor.h"

#include "editor/documenteditor.h"

namespace dotsign {

DocumentEditor* openDocumentEditor(ProjectState& state, TableSizeDialog* tableDialog, QWidget* parent,
                                   std::function<void()> onCloseAttempt, EditorPrompts* prompts)
{
    auto* editor = new DocumentEditor(state, tableDialog, prompts, parent);
    // A separate top-level window even with a parent, so that it has its own
    // menus, toolbars and taskbar entry.
    editor->setWindowFlag(Qt::Window);
    if (onCloseAttempt)
        QObject::connect(editor, &DocumentEditor::closeAttempted, editor, std::move(onCloseAttempt));
    editor->show();
    return editor;
}

} // namespace dotsign
