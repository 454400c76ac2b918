/*
 * Collects the serial port names Qt reports, in the order availablePorts returns them.
 */
#include "link/portsettings.h"

#include <QSerialPortInfo>

namespace dotsign {

QStringList availablePortNames()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

} // namespace dotsign
