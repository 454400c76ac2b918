/*
 * Works out what a bound text zone shows from its data file, and loads and saves the bindings in
 * the project file's binding section. resolveBoundText reads the file with a size limit and
 * decodes it. It parses JSON or CSV only when a field or a template brace asks for one, then picks
 * the field, fills the template and turns line breaks into CR LF. shownZoneText falls back to the
 * stored text when resolving fails. boundDataFiles and bindZone limit programs and zones to the
 * same ranges that saveDataBindings treats as live, and loading clears every slot before reading.
 */
#include "project/databinding.h"

#include "project/gbk.h"
#include "project/inifile.h"
#include "project/messagecatalogue.h"
#include "project/regularfile.h"
#include "project/zonefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <optional>

namespace dotsign {

namespace {

const QString kBindingSection = QStringLiteral("数据绑定");

// A script's file is UTF-8 on this system; one that is not valid UTF-8 is
// taken as GBK, the controller's own code page.
QString decodeDataText(QByteArray bytes)
{
    // A leading UTF-8 byte order mark is dropped so it does not reach the zone as a U+FEFF
    // character; the GBK fallback also gets the stripped bytes.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // One invalid UTF-8 sequence anywhere sends the whole file to the GBK decoder, not just that
    // part.
    return utf8.hasError() ? fromGbk(bytes) : text;
}

// One CSV record per row, RFC 4180 quoting; CR LF, LF or CR end a row.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool rowHasContent = false;
    const auto endCell = [&] {
        row.append(cell);
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        // A blank line gives one empty cell and is dropped, but a line holding only "" or a comma
        // is kept. For example "a,b\n\nc" gives [["a","b"],["c"]].
        if (rowHasContent || row.size() > 1 || !row.first().isEmpty())
            rows.append(row);
        row.clear();
        rowHasContent = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one quote character; a single quote
                // closes the quoted part and later characters join the same cell.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            rowHasContent = true;
        } else if (c == QLatin1Char(',')) {
            endCell();
            rowHasContent = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is consumed as one break so it ends one row, not two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            cell += c;
        }
    }
    // Flushes a last row that has no line break after it; a text ending in a break leaves nothing
    // here, so no extra row appears. An unclosed quote keeps everything to the end in its cell.
    if (!cell.isEmpty() || !row.isEmpty() || rowHasContent)
        endRow();
    return rows;
}

QString numberText(double value)
{
    // Fifteen significant digits in 'g' form, so 3 becomes "3" and 0.1 becomes "0.1" rather than a
    // long binary expansion.
    return QString::number(value, 'g', 15);
}

// The fields of one data file.
class DataFields
{
public:
    enum Kind { Plain, Json, Csv };

    Kind kind = Plain;
    QString text;
    QJsonDocument json;
    QList<QStringList> csv;

    // nullopt: no such field (or the file has no fields).
    std::optional<QString> field(const QString& name) const
    {
        if (kind == Json)
            return jsonField(name);
        if (kind == Csv)
            return csvField(name);
        return std::nullopt;
    }

private:
    std::optional<QString> jsonField(const QString& name) const
    {
        // The walk starts at the root, whether object or array. Each dot-separated part is a key
        // of an object or a decimal index into an array, as in "items.0.price".
        QJsonValue value = json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object());
        for (const QString& part : name.split(QLatin1Char('.'))) {
            if (value.isObject()) {
                const QJsonObject object = value.toObject();
                if (!object.contains(part))
                    return std::nullopt;
                value = object.value(part);
            } else if (value.isArray()) {
                bool ok = false;
                const int index = part.toInt(&ok);
                const QJsonArray array = value.toArray();
                // A part that is not a whole number, or falls outside the array, means the field
                // is missing.
                if (!ok || index < 0 || index >= array.size())
                    return std::nullopt;
                value = array.at(index);
            } else {
                return std::nullopt;
            }
        }
        switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            return numberText(value.toDouble());
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // A JSON null is a field that exists with empty text, not a missing one.
        case QJsonValue::Null:
            return QString();
        default:
            return std::nullopt; // an object or a list is not one text
        }
    }

    std::optional<QString> csvField(const QString& name) const
    {
        if (csv.isEmpty())
            return std::nullopt;
        const QStringList& header = csv.first();
        const qsizetype column = header.indexOf(name);
        // The header form is tried first: if the name is a column of the first row and a second
        // row exists, that row's cell is the value. A short second row gives an empty string
        // through value().
        if (column >= 0 && csv.size() > 1)
            return csv.at(1).value(column);
        // Otherwise the first cell of each row, trimmed and header row included, is matched as
        // NAME in NAME,VALUE; the value cell is taken untrimmed.
        for (const QStringList& row : csv) {
            if (row.size() >= 2 && row.first().trimmed() == name)
                return row.at(1);
        }
        return std::nullopt;
    }
};

// Zone texts keep CR LF line breaks; a data file ends its last line with one
// that the sign should not show.
QString asZoneText(QString text)
{
    // Every break is first made a single LF (CR LF, then lone CR), so trailing breaks of any style
    // can be chopped before CR LF is restored. Example: "a\r\nb\r\n" becomes "a\r\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// The BoundText is taken by value with its path already set, so every failure still reports which
// file was meant.
BoundText failure(BoundText out, const char* code, const QString& error)
{
    out.ok = false;
    out.code = QString::fromLatin1(code);
    out.error = error;
    return out;
}

// A .json name always means JSON and a .csv name always means CSV; any other file is JSON only
// when its first non-blank character is '{' or '['.
bool looksLikeJson(const QString& path, const QString& text)
{
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return true;
    const QString start = text.trimmed().left(1);
    return !path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) &&
           (start == QLatin1String("{") || start == QLatin1String("["));
}

// Fills {NAME}, {} and the escaped braces of a template; the first field
// that the data lacks is named in `missing`.
QString fillTemplate(const QString& templ, const QString& value, const DataFields& fields, QString* missing)
{
    QString out;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ.at(i);
        // "{{" and "}}" each give one brace; a lone '}' falls through below and is copied as it
        // is.
        if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < templ.size() &&
            templ.at(i + 1) == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != QLatin1Char('{')) {
            out += c;
            continue;
        }
        const qsizetype close = templ.indexOf(QLatin1Char('}'), i + 1);
        // A '{' with no closing brace after it is copied literally with the rest of the template.
        if (close < 0) {
            out += templ.mid(i);
            break;
        }
        const QString name = templ.mid(i + 1, close - i - 1).trimmed();
        // The name is trimmed, so "{ gold }" looks up "gold". An empty name inserts the binding's
        // own value.
        if (name.isEmpty()) {
            out += value;
        } else if (const auto field = fields.field(name)) {
            out += *field;
        } else if (missing->isEmpty()) {
            *missing = name;
        }
        i = close;
    }
    return out;
}

QString bindingKey(int program, int slot, const char* what)
{
    // For example program 2, slot 3 and "字段" give the key "节目2分区3字段".
    return QStringLiteral("节目%1分区%2").arg(program).arg(slot) + QString::fromUtf8(what);
}

} // namespace

QString dataFilePath(const ProjectDocument& state, const DataBinding& binding)
{
    if (binding.file.isEmpty())
        return QString();
    // Separators are normalised first so a path written with backslashes still resolves. A
    // relative path is taken against the project folder, an absolute one is kept, and cleanPath
    // folds "." and ".." segments.
    const QString file = QDir::fromNativeSeparators(binding.file);
    return QDir::cleanPath(QDir(projectFolder(state)).absoluteFilePath(file));
}

BoundText resolveBoundText(const ProjectDocument& state, const ZoneRecord& zone)
{
    BoundText out;
    const DataBinding& binding = zone.binding;
    // The path is filled in before any check so that failures carry it too.
    out.path = dataFilePath(state, binding);
    if (!binding.isBound())
        return failure(out, "data-file-missing", translate("DataBinding", "分区没有绑定数据文件。"));
    const QString shown = QDir::toNativeSeparators(out.path);
    if (!QFileInfo::exists(out.path))
        return failure(out, "data-file-missing", translate("DataBinding", "数据文件 %1 不存在。").arg(shown));
    QString readError;
    // The file is refused above kMaxDataFileBytes; the reader's own message becomes the error
    // text.
    const std::optional<QByteArray> bytes = readRegularFile(out.path, kMaxDataFileBytes, &readError);
    if (!bytes)
        return failure(out, "data-unreadable", readError);

    DataFields fields;
    fields.text = decodeDataText(*bytes);
    // Only a field or a template with a '{' makes the file parsed, so a whole-file binding never
    // fails on malformed JSON.
    const bool wantsFields = !binding.field.isEmpty() || binding.templateText.contains(QLatin1Char('{'));
    if (wantsFields && looksLikeJson(out.path, fields.text)) {
        QJsonParseError parseError;
        // The parser takes UTF-8 bytes, so the decoded text (GBK-decoded too) is re-encoded before
        // parsing.
        fields.json = QJsonDocument::fromJson(fields.text.toUtf8(), &parseError);
        if (fields.json.isNull())
            return failure(out, "data-unreadable",
                           translate("DataBinding", "数据文件 %1 不是有效的 JSON：%2。")
                               .arg(shown, parseError.errorString()));
        fields.kind = DataFields::Json;
    } else if (wantsFields) {
        fields.csv = parseCsv(fields.text);
        fields.kind = DataFields::Csv;
    }

    // The whole text without the line break that ends a file's last line.
    QString value = fields.text;
    // This value is what "{}" in a template inserts when no field is bound.
    while (value.endsWith(QLatin1Char('\n')) || value.endsWith(QLatin1Char('\r')))
        value.chop(1);
    if (!binding.field.isEmpty()) {
        const auto field = fields.field(binding.field);
        if (!field)
            return failure(
                out, "data-field-missing",
                translate("DataBinding", "数据文件 %1 中没有字段“%2”。").arg(shown, binding.field));
        value = *field;
    }
    if (!binding.templateText.isEmpty()) {
        QString missing;
        value = fillTemplate(binding.templateText, value, fields, &missing);
        // A template naming an absent field fails the whole binding instead of showing a partly
        // filled text.
        if (!missing.isEmpty())
            return failure(out, "data-field-missing",
                           translate("DataBinding", "数据文件 %1 中没有字段“%2”。").arg(shown, missing));
    }
    out.ok = true;
    out.text = asZoneText(value);
    return out;
}

QString shownZoneText(const ProjectDocument& state, const ZoneRecord& zone)
{
    // Non-text zones and unbound zones show their stored text. A bound zone reads its file on
    // every call.
    if (zone.zoneType != ZoneText || !zone.binding.isBound())
        return zone.zoneText;
    const BoundText bound = resolveBoundText(state, zone);
    return bound.ok ? bound.text : zone.zoneText;
}

QStringList boundDataFiles(const ProjectDocument& state)
{
    QStringList files;
    const ScreenRecord& screen = state.screen;
    // Programs are capped at kMaxPrograms and zone counts clamped to 0..kZoneSlots, so
    // out-of-range counts never index past the records.
    for (int n = 1; n <= std::min(screen.programCount, kMaxPrograms); ++n) {
        const ProgramRecord& p = screen.program(n);
        for (int slot = 1; slot <= std::clamp(p.zoneCount, 0, kZoneSlots); ++slot) {
            const ZoneRecord& z = p.zone(slot);
            if (z.zoneType == ZoneText && z.binding.isBound()) {
                const QString path = dataFilePath(state, z.binding);
                // Zones sharing a file list it once, at its first appearance.
                if (!files.contains(path))
                    files.append(path);
            }
        }
    }
    return files;
}

Status bindZone(ProjectDocument& state, int program, int slot, const DataBinding& binding)
{
    const ScreenRecord& screen = state.screen;
    // Refuses a program or slot outside the live ranges used elsewhere, or a zone that is not a
    // text zone.
    if (program < 1 || program > std::min(screen.programCount, kMaxPrograms) || slot < 1 ||
        slot > std::clamp(screen.program(program).zoneCount, 0, kZoneSlots) ||
        screen.program(program).zone(slot).zoneType != ZoneText)
        return Status::failure(translate("DataBinding", "节目 %1 没有文字分区 %2。").arg(program).arg(slot));
    // Line breaks are refused in all three strings; each is saved as the value of one key.
    for (const QString* text : {&binding.file, &binding.field, &binding.templateText}) {
        if (text->contains(QLatin1Char('\n')) || text->contains(QLatin1Char('\r')))
            return Status::failure(translate("DataBinding", "数据绑定的文件名、字段和模板都只能有一行。"));
    }
    DataBinding stored = binding;
    // A binding that isBound() rejects is stored as empty, so no field or template is left on an
    // unbound zone.
    if (!stored.isBound())
        stored = DataBinding{};
    state.zone(program, slot).binding = stored;
    return Status::success();
}

void loadDataBindings(const IniFile& ini, ScreenRecord& screen)
{
    // Every slot is reset, including programs beyond programCount, so nothing from an earlier load
    // survives; only live programs then read keys.
    for (int n = 1; n <= kProgramSlots - 1; ++n) {
        for (int slot = 1; slot <= kZoneSlots; ++slot) {
            ZoneRecord& z = screen.program(n).zone(slot);
            z.binding = DataBinding{};
            z.webEditable = false;
            if (n > screen.programCount)
                continue;
            z.binding.file = ini.readString(kBindingSection, bindingKey(n, slot, "数据文件"), QString());
            z.binding.field = ini.readString(kBindingSection, bindingKey(n, slot, "字段"), QString());
            z.binding.templateText = ini.readString(kBindingSection, bindingKey(n, slot, "模板"), QString());
            // Web editing is on only when the value is exactly "1".
            z.webEditable = ini.readString(kBindingSection, bindingKey(n, slot, "网页修改"), QString()) ==
                            QLatin1String("1");
        }
    }
}

void saveDataBindings(IniFile& ini, const ScreenRecord& screen)
{
    // A key is written when it has something to say, or to empty a key the
    // file already holds (a zone unbound, a program removed).
    const auto write = [&ini](const QString& key, const QString& value) {
        // has_value() tells whether the key already exists; an empty value is written only then,
        // to clear it.
        if (!value.isEmpty() || ini.value(kBindingSection, key).has_value())
            ini.writeString(kBindingSection, key, value);
    };
    // All program and zone slots are visited, not only live ones, so keys left by removed programs
    // or zones are emptied.
    for (int n = 1; n <= kMaxPrograms; ++n) {
        const ProgramRecord& p = screen.program(n);
        for (int slot = 1; slot <= kZoneSlots; ++slot) {
            const ZoneRecord& z = p.zone(slot);
            const bool live = n <= screen.programCount && slot <= std::clamp(p.zoneCount, 0, kZoneSlots) &&
                              z.zoneType == ZoneText;
            const DataBinding binding = live ? z.binding : DataBinding{};
            write(bindingKey(n, slot, "数据文件"), binding.file);
            // Field and template are saved only for a bound zone, matching bindZone, which stores
            // an unbound binding as empty.
            write(bindingKey(n, slot, "字段"), binding.isBound() ? binding.field : QString());
            write(bindingKey(n, slot, "模板"), binding.isBound() ? binding.templateText : QString());
            write(bindingKey(n, slot, "网页修改"), live && z.webEditable ? QStringLiteral("1") : QString());
        }
    }
}

} // namespace dotsign
