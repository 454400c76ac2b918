#pragma once
// The set-up of a new project that the download, export and crash tests
// share: a project file in a test folder, a screen of the given size, and
// programs of one text zone whose text files are written.

#include "project/projectdocument.h"

#include <QString>
#include <functional>

namespace dotsign::testsupport {

// setNewProjectDefaults for the project file `filePath`: a single-colour
// width×height screen on a B class card, colour threshold 127, no programs.
void makeFreshProject(ProjectDocument& doc, const QString& filePath, int width, int height);

// Programs 1..count (the program count becomes `count`), each with the text
// `text(n)` in its first zone (a full-screen text zone, as the defaults give)
// and that text's file written in the project folder. False when a file could
// not be written.
bool addTextPrograms(ProjectDocument& doc, int count, const std::function<QString(int)>& text);

// Sets zone `slot` of program `program` to `text` and writes its text file.
bool setZoneText(ProjectDocument& doc, int program, int slot, const QString& text);

} // namespace dotsign::testsupport
