#pragma once
// The windows for many signs: "显示屏列表", the project's sign list (add,
// edit, remove, test with the communication test, choose signs or a group
// to send to, and power, brightness and the clock for the chosen signs),
// and "发送到多块显示屏", one progress row per sign with its estimated and
// remaining time, and a cancel that stops every line between two frames.

#include "app/findingsdialog.h"
#include "fleet/fleetsend.h"
#include "fleet/signlist.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMap>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace dotsign {

class DeviceContext;
class MainWindow;

// The form of one sign; `accept` is refused with the reason while a value is wrong.
class SignEditDialog : public QDialog
{
    Q_OBJECT
public:
    SignEditDialog(const Sign& sign, QWidget* parent = nullptr);
    Sign sign() const;
    void accept() override;

private:
    class Fields;
    std::unique_ptr<Fields> m_fields;

public:
    ~SignEditDialog() override;
};

// The one brightness level (1..200, as the brightness dialog lists them)
// the chosen signs get for day and night.
class FleetBrightnessDialog : public QDialog
{
    Q_OBJECT
public:
    FleetBrightnessDialog(int level, QWidget* parent = nullptr);
    QComboBox* levelBox() const { return m_level; }
    int level() const;

private:
    QComboBox* m_level = nullptr;
};

class FleetSendWindow : public QDialog
{
    Q_OBJECT
public:
    FleetSendWindow(DeviceContext& context, const QList<Sign>& signs, QWidget* parent = nullptr);
    ~FleetSendWindow() override;
    // Renders the project and starts; false when there was nothing to send.
    bool start();
    FleetSend* send() const { return m_send.get(); }
    QTableWidget* table() const { return m_table; }
    // The line under the table: how many signs ended how, what went wrong first.
    QString summary() const;

signals:
    void finished();

private:
    void showProgress(int sign, qint64 done, qint64 total);
    void showEnd(int sign);
    void showDetails();
    void allEnded();
    void reject() override;

    DeviceContext& m_context;
    QList<Sign> m_signs;
    std::unique_ptr<FleetSend> m_send;
    QTableWidget* m_table = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_summary = nullptr;
    // Every ended sign's whole result, to read and to copy.
    QPlainTextEdit* m_details = nullptr;
    QList<QElapsedTimer> m_clocks;
};

// How many signs of a send ended how, what went wrong first ("失败或取消 1 块，
// 未确认 1 块（请查看显示屏），完成 2 块。").
QString fleetSendSummary(const QList<SignOutcome>& outcomes);

class SignListWindow : public QDialog
{
    Q_OBJECT
public:
    SignListWindow(DeviceContext& context, QWidget* parent = nullptr);
    // Stops a send still running and gives the device commands back.
    ~SignListWindow() override;
    // Reads the open project's list again; an unreadable file is shown and
    // the window stays empty and read-only, so nothing overwrites it.
    void reload();
    QTableWidget* table() const { return m_table; }
    QComboBox* groupBox() const { return m_group; }
    const SignList& list() const { return m_list; }
    QList<Sign> chosen() const;
    // Selects the members of the group at `index` of the group box (all
    // signs for "全部"), for the send and the communication test.
    void chooseGroup(int index);

    void addSign();
    void editSign();
    void removeSign();
    void testSigns();
    // Runs the pre-send check and asks the question "发送" asks, then sends
    // to the chosen signs.
    void sendToChosen();
    // Where a finding double-clicked in the pre-send check takes the operator.
    void setFindingChosen(FindingChosen chosen) { m_findingChosen = std::move(chosen); }
    // The commands of the "命令" button for the chosen signs; each result
    // line shows below the table.
    void sendPower(bool on);
    void sendBrightness();
    void sendClock();

signals:
    // A send to the chosen signs ended: its summary, for the main window's status bar.
    void outcome(const QString& text);

private:
    QPushButton* createCommandButton();
    void runCommand(const SignCommand& command);
    // The latest result of each sign, whichever command or send it came from.
    void noteOutcomes(const QList<SignOutcome>& outcomes);
    void showLatest();
    void fill();
    void fillGroups();
    bool store();
    void setBusy(bool busy);

    DeviceContext& m_context;
    SignList m_list;
    bool m_readable = true;
    QTableWidget* m_table = nullptr;
    QComboBox* m_group = nullptr;
    bool m_choosingGroup = false;
    QLabel* m_message = nullptr;
    QLabel* m_results = nullptr;
    QMap<QString, QString> m_latest; // sign name -> its latest result line
    QList<QPushButton*> m_buttons;
    FleetSendWindow* m_sendWindow = nullptr;
    FindingChosen m_findingChosen;
};

// The "显示屏列表" command, connected, with its window a child of `window`.
QAction* createSignListCommand(MainWindow& window, DeviceContext& context);

} // namespace dotsign
