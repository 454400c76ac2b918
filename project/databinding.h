#pragma once
// Text zones fed by data. A bound zone shows what a data file holds now
// instead of its stored text: the whole file (UTF-8, or GBK when it is not
// valid UTF-8), or one field of a small JSON or CSV file, optionally poured
// into a template such as "今日金价 {gold} 元/克". Data comes from files only;
// nothing is ever run.
//
// In a template, {NAME} is the field NAME of the data file, {} the binding's
// own value (its field, or the whole text), and {{ and }} stand for braces.
// JSON fields are looked up by key, with dots for nested objects ("rates.usd")
// and numbers for array positions ("items.0.price"). A CSV file is read
// either with a header row (the field names a column; its value is taken
// from the first row under the header) or as NAME,VALUE rows.
//
// The binding is kept in the project file in a section of its own
// ("数据绑定"), written only for zones that have one (or where the file
// already holds the key): projects without bindings stay byte for byte as
// they were.

#include "project/projectdocument.h"
#include "project/status.h"

#include <QStringList>

namespace dotsign {

class IniFile;

// Larger data files are refused: a sign shows a few lines, not megabytes.
constexpr qint64 kMaxDataFileBytes = 1024 * 1024;

struct BoundText
{
    bool ok = false;
    QString text;  // what the zone shows (CR LF line breaks, as zone texts keep them)
    QString code;  // on failure: "data-file-missing", "data-unreadable" or "data-field-missing"
    QString error; // on failure: the operator's message
    QString path;  // the data file, absolute
};

// The absolute path of a binding's data file.
QString dataFilePath(const ProjectDocument& state, const DataBinding& binding);

// Reads the zone's data as it is now.
BoundText resolveBoundText(const ProjectDocument& state, const ZoneRecord& zone);

// What a text zone shows: its bound data, or its stored text when it is not
// bound or its data cannot be read (the pre-send check reports that).
QString shownZoneText(const ProjectDocument& state, const ZoneRecord& zone);

// Every data file the project's bound text zones read (absolute, each once).
QStringList boundDataFiles(const ProjectDocument& state);

// Binds (or, with an empty file, unbinds) text zone `slot` of `program`.
Status bindZone(ProjectDocument& state, int program, int slot, const DataBinding& binding);

// The project file's binding keys.
void loadDataBindings(const IniFile& ini, ScreenRecord& screen);
void saveDataBindings(IniFile& ini, const ScreenRecord& screen);

} // namespace dotsign
