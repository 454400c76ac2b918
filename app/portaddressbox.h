#pragma once
// The list of links to choose the sign's line from (the status bar's port
// list): the computer's serial ports, the built-in virtual sign, and network
// addresses. Each entry keeps the name the project stores and shows the name
// the operator reads: "虚拟显示屏" appears in the language of the windows but
// is stored as it is. The operator may also type a port or an address
// ("tcp://192.168.1.20:4001", "rfc2217://signs.local:2217") and press Enter;
// an address that cannot be read is refused with the reason and changes
// nothing.

#include <QComboBox>
#include <optional>

namespace dotsign {

// What a typed or pasted link is stored as: a network address in its usual
// spelling, "虚拟显示屏" for any of the virtual sign's names, or a serial
// device (a path under /dev/, a tty name such as "ttyUSB0", a Windows
// "COM3" from an old project, or one of `knownPorts`). Anything else is
// refused with `reason` in the operator's language; an empty text is
// refused without one.
std::optional<QString> readTypedLink(const QString& typed, const QStringList& knownPorts, QString* reason);

class PortAddressBox : public QComboBox
{
    Q_OBJECT
public:
    explicit PortAddressBox(QWidget* parent = nullptr);

    // Lists `ports` (stored names) and shows `current`, which is put first
    // when it is not among them. Nothing changes when both are as shown.
    void setPorts(const QStringList& ports, const QString& current);
    // The stored names of the entries, in order.
    QStringList ports() const;
    // The stored name of the shown entry.
    QString address() const;

signals:
    // The operator picked an entry, or typed a port or an address and pressed
    // Enter: its stored name, an address in its usual spelling.
    void addressChosen(const QString& address);
    // What the operator typed cannot be read; `reason` says why.
    void addressRefused(const QString& typed, const QString& reason);

private:
    void onActivated(int index);
    void onReturnPressed();
    void onTextEdited(const QString& text);
    void markInvalid(const QString& reason);

    bool m_taken = false; // the typed text was read at a Return already
};

} // namespace dotsign
