/*
 * Builds the serial line dialog and turns its fields back into SerialSettings. The constructor
 * lists each port under its display name and keeps the stored name as item data, then preselects
 * the current port and speed. chosen() maps the typed text back through that data, or parses it as
 * a network address. problem() explains why the text cannot be taken, and accept() keeps the
 * dialog open while problem() returns a reason. runPortSettings() seeds the dialog from the screen
 * record and writes the operator's choice back into it.
 */
#include "app/portdialog.h"

#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "project/linksettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace dotsign {

namespace {

// Shows a setting the line never varies: a disabled box holding its one text, so the operator sees
// the value but cannot pick another.
QComboBox* fixedBox(const QString& text, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItem(text);
    box->setEnabled(false);
    return box;
}

} // namespace

PortSettingsDialog::PortSettingsDialog(const QStringList& ports, const SerialSettings& current,
                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PortSettingsDialog"));
    setWindowTitle(tr("串口参数设置"));
    m_port = new QComboBox(this);
    // Editable so that an address not in the list can be typed. NoInsert keeps typed text out of
    // the list, so findText() later matches only real ports.
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    for (const QString& port : ports)
        m_port->addItem(portDisplayName(port), port);
    // Selects by display text, because the items show portDisplayName(). A current port that is
    // not in the list still appears as typed text.
    m_port->setCurrentText(portDisplayName(current.portName));
    m_port->setToolTip(tr("串口，或网络地址 tcp://主机:端口、rfc2217://主机:端口"));
    m_speed = new QComboBox(this);
    for (int speed : kBaudRates)
        m_speed->addItem(QString::number(speed), speed);
    // Picks the item whose data equals the normalised current speed. When no item matches,
    // findData() returns -1 and no speed is selected.
    m_speed->setCurrentIndex(m_speed->findData(speedFromBaudRate(current.baudRate)));

    auto* form = new QFormLayout(this);
    form->addRow(tr("串口"), m_port);
    form->addRow(tr("波特率"), m_speed);
    form->addRow(tr("数据位"), fixedBox(QStringLiteral("8"), this));
    form->addRow(tr("校验"), fixedBox(tr("无"), this));
    form->addRow(tr("停止位"), fixedBox(QStringLiteral("1"), this));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("portProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: red"));
    // Hidden until accept() finds a problem, so a valid form shows no empty red row.
    m_problem->hide();
    form->addRow(m_problem);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // QDialog::accept is virtual, so this connection reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SerialSettings PortSettingsDialog::chosen() const
{
    SerialSettings s;
    const QString typed = m_port->currentText().trimmed();
    // A listed port is recognised by its display text, and the stored name kept in its item data
    // is what gets returned.
    const int listed = m_port->findText(typed);
    if (listed >= 0) {
        s.portName = m_port->itemData(listed).toString();
    } else if (const std::optional<LinkAddress> link = parseLinkAddress(typed)) {
        s.portName = link->text();
    } else {
        // Text that is neither a listed port nor a parsable address is returned exactly as typed.
        s.portName = typed;
    }
    s.baudRate = m_speed->currentData().toInt();
    return s;
}

QString PortSettingsDialog::problem() const
{
    const QString typed = m_port->currentText().trimmed();
    // Empty text and listed ports pass without parsing; only free text has to be an address.
    if (typed.isEmpty() || m_port->findText(typed) >= 0)
        return QString();
    QString reason;
    // parseLinkAddress fills reason only when it fails, so a successful parse yields an empty
    // string.
    return parseLinkAddress(typed, &reason) ? QString() : reason;
}

void PortSettingsDialog::accept()
{
    const QString reason = problem();
    // Updated on every attempt, so a corrected entry clears the old message. The dialog closes
    // only when no reason remains.
    m_problem->setText(reason);
    m_problem->setVisible(!reason.isEmpty());
    if (reason.isEmpty())
        QDialog::accept();
}

bool runPortSettings(DeviceContext& context, QWidget* parent)
{
    ProjectState& state = context.state;
    ScreenRecord& s = state.screen;
    // Refreshes the line settings from the screen record first, so the dialog opens with the
    // screen's link and speed rather than whatever state.serial last held.
    state.serial.portName = linkAddressOf(s);
    state.serial.baudRate = speedFromBaudRate(s.baudRate);
    PortSettingsDialog dialog(context.portNames(), state.serial, parent);
    const bool accepted = context.dialogs.exec(dialog) == QDialog::Accepted;
    if (accepted) {
        const SerialSettings chosen = dialog.chosen();
        // The screen's link changes only when the chosen name parses as a link address; otherwise
        // it keeps its old value.
        if (const std::optional<LinkAddress> link = parseLinkAddress(chosen.portName))
            setLinkAddress(state, *link);
        // Reads the name back from the screen so that state.serial matches what was actually
        // stored.
        state.serial.portName = linkAddressOf(s);
        state.serial.baudRate = speedFromBaudRate(chosen.baudRate);
    }
    // Runs on cancel too, so the screen's speed passes through speedFromBaudRate either way.
    s.baudRate = speedFromBaudRate(state.serial.baudRate);
    return accepted;
}

} // namespace dotsign
