/*
 * Loads an INI file into memory as a list of text lines, lets callers read and edit keys in those
 * lines, and writes the whole text back. The constructor decodes the file from GBK, turns every
 * line end into LF, and splits the text into m_lines; loading fails only when an existing path
 * cannot be read, and m_loadStatus records that. locate() is the only scanner, and value() and
 * writeString() both rely on it, so both agree on which section and key match. writeString() sets
 * m_modified, and save() checks it so an unchanged file is never rewritten. writeKey() chains
 * load, write and save, and stops when loading failed.
 */
#include "project/inifile.h"

#include "project/atomicfile.h"
#include "project/gbk.h"
#include "project/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dotsign {

namespace {

// Windows compares profile names without regard to the case of ASCII letters.
bool sameName(QStringView a, QStringView b)
{
    // Blanks are trimmed from both sides before the case-insensitive compare, so " Port " matches
    // "port".
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// "[name]" → name; anything else → nullopt. Text after the closing bracket is ignored.
std::optional<QStringView> sectionName(QStringView line)
{
    const QStringView t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // The bracket is searched in the trimmed text. "[ab]" gives close 3 and mid(1, 2) "ab"; "[ab"
    // has no ']' and gives "ab" as well.
    return close < 0 ? t.mid(1) : t.mid(1, close - 1);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    // QFileInfo::exists follows links, so a dangling symlink does not count as existing; isSymLink
    // still sends it on to the read, which reports the failure instead of treating the file as
    // missing.
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
        return;
    QString error;
    const std::optional<QByteArray> bytes = readRegularFile(m_path, kMaxIniFileBytes, &error);
    if (!bytes) {
        m_loadStatus = Status::failure(error);
        return;
    }
    QString text = fromGbk(*bytes);
    // CR LF must become LF before any lone CR does, or each CR LF pair would turn into two line
    // breaks and add a blank line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into ["a", "b", ""]; dropping the empty tail stops toBytes() from adding an
    // extra blank line on every save.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

// One pass over the lines. The loop stops at the first header after the matching section, so keys
// in later sections and in repeated sections of the same name are never seen. For ["[A]", "x=1",
// "", "[B]"] and section A, the result is sectionLine 0, keyLine 1 (key x), lastLine 1.
IniFile::Location IniFile::locate(const QString& section, const QString& key) const
{
    Location where;
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        if (const auto name = sectionName(line)) {
            if (where.sectionLine >= 0)
                break; // only the first section of that name counts
            inSection = sameName(*name, section);
            if (inSection)
                where.sectionLine = where.lastLine = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!line.trimmed().isEmpty())
            where.lastLine = i;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the text before the first '=' is compared with the key, and a line without '=' is
        // never a key; the keyLine < 0 test keeps the first match.
        if (eq >= 0 && where.keyLine < 0 && sameName(QStringView(line).left(eq), key))
            where.keyLine = i;
    }
    return where;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const Location where = locate(section, key);
    if (where.keyLine < 0)
        return std::nullopt;
    const QString& line = m_lines.at(where.keyLine);
    // The value is everything after the first '=', so "a=b=c" reads as "b=c".
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // Like the profile API, a value wrapped in matching quotes loses them.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Line breaks inside a value would start new lines; the value ends there.
    QString v = value;
    // A CR LF pair becomes two spaces.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key.trimmed() + QLatin1Char('=') + v;
    const Location where = locate(section, key);
    if (where.keyLine >= 0) {
        // Rewriting the same line leaves m_modified alone, so save() does not touch the file.
        if (m_lines.at(where.keyLine) == line)
            return;
        m_lines[where.keyLine] = line;
    } else if (where.sectionLine >= 0) {
        // The new line goes right after the section's last non-blank line, so it lands above any
        // blank lines that separate it from the next section.
        m_lines.insert(where.lastLine + 1, line);
    } else {
        m_lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        m_lines.append(line);
    }
    m_modified = true;
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + QLatin1String("\r\n");
    return toGbk(text);
}

Status IniFile::save()
{
    if (!m_modified)
        return Status::success();
    Status status = writeFileAtomically(m_path, toBytes());
    // On failure m_modified stays true, so a later save() tries again.
    if (status)
        m_modified = false;
    return status;
}

Status IniFile::writeKey(const QString& path, const QString& section, const QString& key,
                         const QString& value)
{
    IniFile ini(path);
    if (!ini.loadStatus())
        return ini.loadStatus(); // never overwrite a file we could not read
    ini.writeString(section, key, value);
    return ini.save();
}

} // namespace dotsign
