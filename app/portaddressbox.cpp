/*
 * Turns what the operator picks or types into a stored link name. readTypedLink checks a text in
 * order. First come virtual-sign names. Then the text goes through parseLinkAddress. After that it
 * must be a network address, a known port or a device-like name. The combo box keeps stored names
 * as item data and display names as text. The line edit turns red, with the reason as its tooltip,
 * while a typed URL cannot be parsed.
 */
#include "app/portaddressbox.h"

#include "app/devicecontext.h"
#include "project/linksettings.h"
#include "sim/cardcontent.h"
#include "sim/virtualsignhost.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>

namespace dotsign {

namespace {

bool looksLikeSerialDevice(const QString& name)
{
    // Matches a /dev/ path, a tty name or COM with one to three digits. Any '..' is refused, even
    // inside a /dev/ path.
    static const QRegularExpression device(
        QStringLiteral("^(/dev/[A-Za-z0-9_./+-]+|tty[A-Za-z0-9_.-]+|COM[0-9]{1,3})$"));
    return device.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

} // namespace

std::optional<QString> readTypedLink(const QString& typed, const QStringList& knownPorts, QString* reason)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Virtual-sign names are checked before parsing, so they never have to parse as links.
    if (isVirtualSignName(text))
        return QString::fromUtf8(kVirtualSignPort);
    const std::optional<LinkAddress> link = parseLinkAddress(text, reason);
    if (!link)
        return std::nullopt;
    if (link->isNetwork() || knownPorts.contains(link->text()) || looksLikeSerialDevice(link->text()))
        return link->text();
    if (reason)
        *reason = QCoreApplication::translate("PortAddressBox",
                                              "“%1”不是串口设备或网络地址：请输入串口（如 /dev/ttyUSB0）、"
                                              "tcp://主机:端口 或选择“虚拟显示屏”。")
                      .arg(text.left(40));
    return std::nullopt;
}

PortAddressBox::PortAddressBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(12);
    lineEdit()->setPlaceholderText(QStringLiteral("tcp://HOST:PORT"));
    setToolTip(tr("串口，或网络地址 tcp://主机:端口、rfc2217://主机:端口"));
    connect(this, &QComboBox::activated, this, &PortAddressBox::onActivated);
    connect(lineEdit(), &QLineEdit::returnPressed, this, &PortAddressBox::onReturnPressed);
    connect(lineEdit(), &QLineEdit::textEdited, this, &PortAddressBox::onTextEdited);
}

void PortAddressBox::setPorts(const QStringList& list, const QString& current)
{
    QStringList wanted = list;
    if (!current.isEmpty() && !wanted.contains(current))
        wanted.prepend(current);
    // Returns early when the list, the shown entry and the line edit already match, so an
    // unchanged refresh leaves the field alone.
    if (ports() == wanted && address() == current && lineEdit()->text() == portDisplayName(current))
        return;
    // While the box is refilled, signals are blocked, so clear and setCurrentIndex emit nothing.
    const QSignalBlocker quiet(this);
    m_taken = false;
    clear();
    for (const QString& port : wanted)
        addItem(portDisplayName(port), port);
    setCurrentIndex(static_cast<int>(wanted.indexOf(current)));
    if (current.isEmpty())
        lineEdit()->clear();
    // Removes any red marking left from earlier typing.
    markInvalid(QString());
}

QStringList PortAddressBox::ports() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << itemData(i).toString();
    return names;
}

QString PortAddressBox::address() const
{
    // The result is empty when no entry is current.
    return currentIndex() >= 0 ? itemData(currentIndex()).toString() : QString();
}

void PortAddressBox::onActivated(int index)
{
    if (index >= 0)
        emit addressChosen(itemData(index).toString());
}

// Entries the operator types by their shown name are picked by the combo box
// itself (activated); anything else is read as a port or an address.
//
// The combo box hands a Return its line edit ignored back to the line edit,
// which reports it again: one Return is taken once.
void PortAddressBox::onReturnPressed()
{
    const QString typed = lineEdit()->text().trimmed();
    // Text equal to an entry's display name is left to activated. m_taken stops the echoed second
    // Return.
    if (typed.isEmpty() || findText(typed) >= 0 || m_taken)
        return;
    m_taken = true;
    QString reason;
    const std::optional<QString> link = readTypedLink(typed, ports(), &reason);
    if (!link) {
        markInvalid(reason);
        emit addressRefused(typed, reason);
        return;
    }
    markInvalid(QString());
    emit addressChosen(*link);
}

void PortAddressBox::onTextEdited(const QString& text)
{
    m_taken = false;
    QString reason;
    // Only text that looks like a URL is checked while typing. Plain port names are judged at
    // Return.
    if (text.contains(QStringLiteral("://")) && !parseLinkAddress(text, &reason))
        markInvalid(reason);
    else
        markInvalid(QString());
}

void PortAddressBox::markInvalid(const QString& reason)
{
    QPalette colours = lineEdit()->palette();
    // The normal colour comes from the combo box's own palette, which undoes an earlier red.
    colours.setColor(QPalette::Text, reason.isEmpty() ? palette().color(QPalette::Text) : QColor(Qt::red));
    lineEdit()->setPalette(colours);
    lineEdit()->setToolTip(reason);
}

} // namespace dotsign
