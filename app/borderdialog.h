#pragma once
// The flowing-border dialog: switches the running light around the edge of
// the sign. One instance serves the whole run, so the box keeps its state.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace dotsign {

class DeviceContext;

class BorderDialog : public QDialog
{
    Q_OBJECT
public:
    BorderDialog(DeviceContext& context, QWidget* parent = nullptr);

    QCheckBox* borderBox() const { return m_border; }
    QPushButton* sendButton() const { return m_send; }
    void send();

signals:
    // What "发送" did, for the main window's status bar.
    void outcome(const QString& text);

private:
    DeviceContext& m_context;
    QCheckBox* m_border = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace dotsign
