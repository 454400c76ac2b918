#pragma once
// Filling a panel from the records fires its controls' change handlers, and a
// handler that stored what it saw would write the half-filled controls back
// into the records. The main window's editing handlers (the text editor, the
// zone type, the pause field, the port drop-down) therefore store an edit only
// while edits are armed: from the first showing of the window on, and not
// while the window fills its panels (the selection handler, adding a program,
// the text preview) or saves.

#include <QScopedValueRollback>

namespace dotsign {

class EditArming
{
public:
    bool armed() const { return m_armed; }
    void arm() { m_armed = true; }

    // Disarms for its lifetime; afterwards edits are armed as they were before.
    class Hold
    {
    public:
        explicit Hold(EditArming& arming) : m_rollback(arming.m_armed, false) {}

    private:
        QScopedValueRollback<bool> m_rollback;
    };

private:
    bool m_armed = false;
};

} // namespace dotsign
