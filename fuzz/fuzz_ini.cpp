// The INI reader and the project loader on arbitrary bytes: whatever a damaged
// or hostile project file holds, loading ends with a result, never a crash; a
// key written reads back, leaves the other keys as they were, and the file as
// written reads again as the same file.
#include "project/inifile.h"
#include "project/projectfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Project.kvp"));
    if (!writeFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))))
        return 0;
    const QString screen = QStringLiteral("显示屏参数"), count = QStringLiteral("当前节目数");
    const QString program = QStringLiteral("节目1"), name = QStringLiteral("节目名");
    dotsign::IniFile ini(path);
    const std::optional<QString> countBefore = ini.value(screen, count);
    ini.writeString(program, name, QStringLiteral("x"));
    check(ini.value(program, name) == QStringLiteral("x"));
    check(ini.value(screen, count) == countBefore);

    const QByteArray written = ini.toBytes();
    const QString again = dir.filePath(QStringLiteral("Again.kvp"));
    check(writeFile(again, written));
    const dotsign::IniFile reread(again);
    check(reread.loadStatus().ok);
    check(reread.value(program, name) == QStringLiteral("x"));
    check(reread.toBytes() == written);

    dotsign::ProjectDocument state;
    state.setProjectFile(path);
    QStringList warnings;
    const dotsign::Status loaded = dotsign::LoadProject(state, path, &warnings);
    check(loaded.ok || !loaded.message.isEmpty());
    return 0;
}
