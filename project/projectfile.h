#pragma once
// The project file: a Windows-style INI file in GBK with Chinese section and
// key names. The file named "Project.kvp" (in any letter case) also carries the
// screen's hardware and link settings; a project file of any other name
// contributes only its programs.

#include "project/projectdocument.h"
#include "project/status.h"

#include <QStringList>
#include <vector>

namespace dotsign {

// What a load found that the editing session follows (see
// loadProjectForEditing in project/projectdocument.h).
struct ProjectLoadNotes
{
    int lastTextZone = 0;               // the slot of the last text zone whose file was read; 0: none
    int programCount = 0;               // the program count as loaded; 0 when the load stopped before it
    bool carriedScreenSettings = false; // the file is a "Project.kvp": the screen settings came from it
};

// Loads `path` into the document, starting from setNewProjectDefaults. The
// caller has set projectDir/projectFileName/projectFilePath to describe `path`.
// A missing file loads as all defaults. A value that is not a number where a
// number belongs stops the load with a message naming section, key and value
// (the records keep what was read so far). Notes for the operator that do not
// stop the load (a program count above 16 clamped, ...) go to `warnings`.
// Text zones get their text from their .txt file in the project folder.
Status LoadProject(ProjectDocument& doc, const QString& path, QStringList* warnings = nullptr,
                   ProjectLoadNotes* notes = nullptr);

// Loads a project for a tool that works without the editor (the command
// line, the sign service): the project folder is the file's folder, as after
// "打开"; a file not named "Project.kvp" keeps the screen of a fresh start
// (128×32, colour threshold 127); then the hardware settings take the
// screen's values, as when the screen is shown in the editor. `path` must
// name a file.
Status loadProjectForTool(ProjectDocument& doc, const QString& path, QStringList* warnings = nullptr);

// Writes the screen and programs 1..programCount to `path` (keys replaced in
// place, foreign keys and sections kept) and the text files of text zones
// beside it, setting their zoneFile. The file is replaced in one atomic write:
// a failure leaves the previous file whole.
Status SaveProject(ProjectDocument& doc, const QString& path);

// Names a field of a screen record, or of one of its programs or zones, for
// writeProjectKeys: `screen.dayBrightness`, `screen.program(2).zone(1).zoneHeight`.
class ProjectField
{
public:
    ProjectField(const int& field) : m_field(&field) {}
    ProjectField(const uint8_t& field) : m_field(&field) {}
    ProjectField(const QString& field) : m_field(&field) {}
    // A computed value has no key.
    ProjectField(int&&) = delete;
    ProjectField(uint8_t&&) = delete;
    ProjectField(QString&&) = delete;

    const void* address() const { return m_field; }

private:
    const void* m_field;
};

// Writes the keys of the given fields of `screen` into the project file at
// `path`, in the order given, under the section and key names and in the
// number format SaveProject uses; every other line of the file stays as it
// was, and a key the file lacks is added at the end of its section. The file
// is replaced in one atomic write. For the dialogs that store a few settings
// at once.
Status writeProjectKeys(const QString& path, const ScreenRecord& screen,
                        const std::vector<ProjectField>& fields);

// writeProjectKeys into the default project file, the store of the hardware
// and link settings, from the current screen; nothing when there is none.
Status writeDefaultProjectKeys(const ProjectDocument& doc, const std::vector<ProjectField>& fields);

} // namespace dotsign
