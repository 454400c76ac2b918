/*
 * Builds projects for tests. makeFreshProject sets the file path and screen hardware, then applies
 * the new-project defaults. setZoneText stores a zone's text and file path, then writes that file.
 * addTextPrograms sets the program count and fills zone 1 of each program.
 */
#include "support/freshproject.h"

#include "project/zonefiles.h"

namespace dotsign::testsupport {

void makeFreshProject(ProjectDocument& doc, const QString& filePath, int width, int height)
{
    doc.setProjectFile(filePath);
    doc.hw.screenWidth = width;
    doc.hw.screenHeight = height;
    doc.hw.colourThreshold = 127;
    doc.hw.cardModel = QStringLiteral("B类卡");
    setNewProjectDefaults(doc);
}

bool setZoneText(ProjectDocument& doc, int program, int slot, const QString& text)
{
    ZoneRecord& z = doc.zone(program, slot);
    z.zoneText = text;
    z.zoneFile = zoneTextFilePath(doc, program, slot);
    return writeZoneTextFile(z.zoneFile, z.zoneText).ok;
}

bool addTextPrograms(ProjectDocument& doc, int count, const std::function<QString(int)>& text)
{
    doc.screen.programCount = count;
    bool written = true;
    for (int n = 1; n <= count; ++n)
        written = setZoneText(doc, n, 1, text(n)) && written;
    return written;
}

} // namespace dotsign::testsupport
