#include "project/linksettings.h"

#include "project/projectfile.h"

namespace dotsign {

Status applyPortSettings(ProjectState& state)
{
    ScreenRecord& s = state.cur();
    state.serial.portName = s.serialPort;
    state.serial.baudRate = speedFromBaudRate(s.baudRate);
    s.serialPort = state.serial.portName;
    s.baudRate = state.serial.baudRate;
    showScreenStatus(state, ShowPort | ShowBaud);
    return writeDefaultProjectKeys(state, {s.linkType, s.serialPort, s.baudRate});
}

Status selectPort(ProjectState& state, const QStringList& ports, const QString& selected, bool operatorChoice)
{
    if (ports.isEmpty())
        return Status::success();
    Status written;
    if (operatorChoice) {
        state.serial.portName = selected;
        state.cur().serialPort = selected;
        written = writeDefaultProjectKeys(state, {state.cur().serialPort});
    }
    const Status applied = applyPortSettings(state);
    return written ? applied : written;
}

Status storeLinkSettings(ProjectState& state, bool withLinkType)
{
    const ScreenRecord& s = state.cur();
    const Status written = withLinkType
                               ? writeDefaultProjectKeys(state, {s.linkType, s.serialPort, s.baudRate})
                               : writeDefaultProjectKeys(state, {s.serialPort, s.baudRate});
    showScreenStatus(state, ShowPort | ShowBaud | ShowLinkType);
    return written;
}

} // namespace dotsign
