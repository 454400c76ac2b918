#pragma once
// The local serial port settings: which port and at what speed. The line is
// always 8 data bits, no parity, 1 stop bit; the dialog shows that but does
// not offer to change it, since the cards know nothing else. The port may
// also be a network address (tcp://HOST:PORT, rfc2217://HOST:PORT) of a
// serial device server; one that cannot be read keeps the dialog open with
// the reason.

#include "project/projectstate.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;

namespace dotsign {

class DeviceContext;

class PortSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    PortSettingsDialog(const QStringList& ports, const SerialSettings& current, QWidget* parent = nullptr);

    QComboBox* portBox() const { return m_port; }
    QComboBox* speedBox() const { return m_speed; }
    // The port (its stored name) or the address, and the speed.
    SerialSettings chosen() const;
    // Why the port field cannot be taken; empty when it can.
    QString problem() const;

    void accept() override;

private:
    QComboBox* m_port = nullptr;
    QComboBox* m_speed = nullptr;
    QLabel* m_problem = nullptr;
};

// Applies the screen's link and speed to the line settings, lets the
// operator change them and stores what was chosen back into the screen
// (speeds by the speed table; an address makes the link a network one).
// Returns false when the operator cancelled.
bool runPortSettings(DeviceContext& context, QWidget* parent);

} // namespace dotsign
