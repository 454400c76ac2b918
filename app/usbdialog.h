#pragma once
// The USB-disk export: the operator picks a mounted disk and the export
// writes every program into "zorva/zorva.kv" on it, for the sign to load.

#include "app/devicecontext.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace dotsign {

class MainWindow;

class UsbExportDialog : public QDialog
{
    Q_OBJECT
public:
    UsbExportDialog(DeviceContext& context, QWidget* parent = nullptr);

    QComboBox* volumeBox() const { return m_volume; }
    QCheckBox* borderBox() const { return m_border; }
    QProgressBar* bar() const { return m_bar; }
    QLabel* programPanel() const { return m_program; }
    QLabel* percentPanel() const { return m_percent; }
    // "没有找到U盘…", shown instead of the list when no USB disk is plugged in.
    QLabel* noVolumeLabel() const { return m_noVolume; }
    QPushButton* saveButton() const { return m_save; }

    void save(); // "保存"

signals:
    // What "保存" did, for the main window's status bar.
    void outcome(const QString& text);

private:
    DeviceContext& m_context;
    QList<UsbVolume> m_volumes;
    QComboBox* m_volume = nullptr;
    QLabel* m_noVolume = nullptr;
    QCheckBox* m_border = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_program = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_third = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

// "保存到U盘".
void startUsbExport(DeviceContext& context, MainWindow& window);

} // namespace dotsign
