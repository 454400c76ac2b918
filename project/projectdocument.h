#pragma once
// The project document: the screen record with its programs and zones, the
// current hardware settings, the line settings and where the project lives.
// Everything below the windows (renderers, the download, the export, the
// sign service, the command line) takes and holds a document; the editing
// session that the windows keep beside it is project/editingsession.h.

#include "project/records.h"
#include "project/serialsettings.h"

#include <QString>

namespace dotsign {

// The project holds one screen; zone file names ("0-2-1.txt") still carry
// its number in front.
constexpr int kScreenNumber = 0;

struct ProjectDocument
{
    ScreenRecord screen; // the only screen

    QString projectDir;             // always ends with the platform separator
    QString projectFileName;        // "Project.kvp"
    QString projectFilePath;        // projectDir + projectFileName
    QString defaultProjectFilePath; // the file that also stores the hardware and link settings

    HardwareSettings hw;
    SerialSettings serial;

    ProgramRecord& program(int n) { return screen.program(n); }
    const ProgramRecord& program(int n) const { return screen.program(n); }
    ZoneRecord& zone(int program, int slot) { return screen.program(program).zone(slot); }
    const ZoneRecord& zone(int program, int slot) const { return screen.program(program).zone(slot); }

    // Sets projectDir/projectFileName/projectFilePath from a full file path.
    void setProjectFile(const QString& filePath);
};

// Gives the screen and programs 1..16 their defaults and sets the program count
// to 0. Leaves zoneBackColour and the clock positions as they were. (The pixel
// planes are cleared by their owner, which clears them again before every
// render.)
void setNewProjectDefaults(ProjectDocument& doc);

// The hardware settings take the screen's values, as when a screen is shown
// for editing (showSelectionInEditors): every shared field but the user name, the
// password and the unit-board interface, which stay as they are.
void copyScreenToHardwareSettings(ProjectDocument& doc);

} // namespace dotsign
