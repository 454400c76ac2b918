/*
 * Derives the paths of a zone's files from the folder of the project file, and reads and writes
 * zone text as GBK. Files are named by zoneKey: text files sit in the project folder and bitmaps
 * in its ExtFile/ subfolder. Stored zone file paths keep only their file name, resolved in the
 * project folder. Text is normalised to CR LF and checked for characters GBK cannot hold before
 * writeFileAtomically replaces the file.
 */
#include "project/zonefiles.h"

#include "project/atomicfile.h"
#include "project/gbk.h"
#include "project/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dotsign {

QString zoneKey(int screen, int program, int slot)
{
    // The program number is zero-based in the key: screen 1, program 1, slot 2 gives "1-0-2".
    return QStringLiteral("%1-%2-%3").arg(screen).arg(program - 1).arg(slot);
}

QString projectFolder(const ProjectDocument& state)
{
    QString dir = QFileInfo(state.projectFilePath).path();
    // path() has a trailing slash only at the root, so one is added only when missing.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString fileNamePart(const QString& storedPath)
{
    // Both separators count, so "C:\\x\\a.txt" and "sub/a.txt" both give "a.txt"; with neither,
    // the index is -1 and mid(0) keeps the whole text.
    const int cut =
        std::max(storedPath.lastIndexOf(QLatin1Char('\\')), storedPath.lastIndexOf(QLatin1Char('/')));
    QString name = storedPath.mid(cut + 1).trimmed();
    // "." or ".." would name a folder, not a file.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString resolveZoneFile(const ProjectDocument& state, const QString& storedPath)
{
    const QString name = fileNamePart(storedPath);
    // Any folder in the stored path is dropped; an empty name gives an empty path rather than the
    // project folder itself.
    return name.isEmpty() ? QString() : projectFolder(state) + name;
}

QString zoneTextFilePath(const ProjectDocument& state, int program, int slot)
{
    return projectFolder(state) + zoneKey(kScreenNumber, program, slot) + QStringLiteral(".txt");
}

QString extFileFolder(const ProjectDocument& state)
{
    return projectFolder(state) + QStringLiteral("ExtFile/");
}

QString zoneBitmapFilePath(const ProjectDocument& state, int program, int slot)
{
    return extFileFolder(state) + zoneKey(kScreenNumber, program, slot) + QStringLiteral(".bmp");
}

Status ensureExtFileFolder(const ProjectDocument& state)
{
    const QString dir = extFileFolder(state);
    // chopped(1) drops the trailing slash so QFileInfo examines the ExtFile entry itself.
    QFileInfo info(dir.chopped(1));
    if (info.isDir())
        return Status::success();
    // A plain file named ExtFile blocks the folder.
    if (info.exists())
        return Status::failure(
            QCoreApplication::translate("FileAccess", "无法创建文件夹 %1：同名文件已存在。")
                .arg(QDir::toNativeSeparators(dir)));
    if (!QDir().mkpath(dir))
        return Status::failure(QCoreApplication::translate("FileAccess", "无法创建文件夹 %1。")
                                   .arg(QDir::toNativeSeparators(dir)));
    return Status::success();
}

QString normaliseZoneText(const QString& text)
{
    QString out = text;
    // The order matters: CR LF becomes LF first, then lone CR becomes LF, then every LF becomes CR
    // LF, so "a\rb\r\n" becomes "a\r\nb\r\n" without doubled breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Non-empty text always ends in CR LF; empty text stays empty.
    if (!out.isEmpty() && !out.endsWith(QLatin1String("\r\n")))
        out += QLatin1String("\r\n");
    return out;
}

QString readZoneTextFile(const QString& path, bool* exists)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxZoneTextFileBytes);
    // false also when the file is too large or is not a regular file.
    if (exists)
        *exists = bytes.has_value();
    return bytes ? fromGbk(*bytes) : QString();
}

Status writeZoneTextFile(const QString& path, const QString& text)
{
    // Without the converter the file would be replaced by an empty one.
    if (Status codec = checkGbkConverter(); !codec)
        return codec;
    // Nothing is written while any character lacks a GBK form; the message names those characters.
    if (const QString outside = charactersOutsideGbk(text); !outside.isEmpty())
        return Status::failure(
            QCoreApplication::translate("FileAccess", "文字中有文本文件存不下的字符“%1”，文件 %2 没有写入。")
                .arg(outside, QDir::toNativeSeparators(path)));
    return writeFileAtomically(path, toGbk(normaliseZoneText(text)));
}

} // namespace dotsign
