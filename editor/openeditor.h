#pragma once
// Opening the document editor for the current zone ("进入编辑").

#include <functional>

class QWidget;

namespace dotsign {

struct ProjectState;
class EditorPrompts;
class TableSizeDialog;
class DocumentEditor;

// Creates the editor for state's current program and zone, sizes its editing
// area to the zone and shows it application-modal. `onCloseAttempt` runs on
// every close attempt (the zone preview should follow); the window deletes
// itself when it closes.
DocumentEditor* openDocumentEditor(ProjectState& state, TableSizeDialog* tableDialog, QWidget* parent,
                                   std::function<void()> onCloseAttempt, EditorPrompts* prompts = nullptr);

} // namespace dotsign
