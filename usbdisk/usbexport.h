#pragma once
// The USB-disk export: everything the serial download would send, for every
// program of the screen, written into "zorva/zorva.kv" on a removable disk
// that the operator then plugs into the sign. The records of the file are in
// protocol/diskrecords.h; this is the download's sink that writes them.
//
// The file is written to a temporary file beside it and renamed over
// "zorva.kv" only when complete, so a failed export never leaves a half file
// that the sign would load.

#include "download/download.h"
#include "download/sink.h"
#include "project/projectdocument.h"
#include "project/status.h"
#include "protocol/linkstate.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace dotsign {

// "<volume>/zorva/zorva.kv".
QString usbExportPath(const QString& volumeRoot);

class ExportFileWriter;

// Writes the header and, with the screen's USB mode set, the screen settings
// when the download begins, every frame as a hexadecimal record, an end
// marker after each program's blocks, and puts the file in place at the end.
// The operator's message on failure is "数据没有导入成功。", followed by the
// system's reason on a second line.
class UsbDiskSink : public DownloadSink
{
public:
    UsbDiskSink(const QString& filePath, const ProjectDocument& state, LinkState& link, bool flowingBorder);
    ~UsbDiskSink() override;

    FrameBuffer& frameBuffer() override { return m_link.frameBuffer; }
    SignTarget target() const override;
    Status begin() override;
    Status programIndex(int program, const QByteArray& frame) override;
    Status dataBlock(int program, int block, const QByteArray& frame) override;
    Status programEnd(int program, int lastBlock) override;
    Status finish() override;
    Status refuse(const ProgramFault& fault) override;

private:
    const ProjectDocument& m_state;
    LinkState& m_link;
    bool m_flowingBorder;
    std::unique_ptr<ExportFileWriter> m_file;
};

// Writes the export of every program to `filePath` (its folder is created
// when missing).
Status exportToUsbDisk(const ProjectDocument& state, LedPlanes& planes, LinkState& link,
                       const QString& filePath, bool flowingBorder, const DownloadObserver& observer);

} // namespace dotsign
