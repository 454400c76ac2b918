/*
 * Picks the folder that holds the project and prepares it for use. chooseProjectRoot chooses
 * between the executable's folder and the data folder, judging by the path prefix and by actually
 * creating a file there. prepareProjectFolder then fills the document's path fields under
 * <root>/Project/, creates that folder and copies the sample tree in when no Project.kvp exists.
 * It ends with ensureExtFileFolder. The path fields are set before the folder is created, so they
 * hold the chosen paths even when creation fails.
 */
#include "project/projectfolder.h"

#include "project/zonefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace dotsign {

namespace {

// A folder counts as writable when a file can really be created in it (the
// permission bits alone say nothing about read-only mounts).
bool canCreateFilesIn(const QString& dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    // QTemporaryFile replaces XXXXXX with a unique suffix and removes the probe when it goes out
    // of scope; open() is what creates the file, so its result is the test.
    QTemporaryFile probe(dir + QStringLiteral("/.dotsign-probe-XXXXXX"));
    return probe.open();
}

Status copySample(const QString& sampleDir, const QString& projectDir)
{
    // QDir::Files yields only files, subfolders included, so sample folders with no files in them
    // are not reproduced.
    QDirIterator it(sampleDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(sampleDir).relativeFilePath(source);
        // projectDir ends in "/" as prepareProjectFolder builds it, so ".../Project/" +
        // "sub/a.txt" joins without a doubled or missing separator.
        const QString target = projectDir + relative;
        QDir().mkpath(QFileInfo(target).path());
        // Files already present are kept, so only the missing ones are filled in from the sample.
        if (QFileInfo::exists(target))
            continue;
        // The first failed copy ends the walk; files copied before it stay.
        if (!QFile::copy(source, target))
            return Status::failure(QCoreApplication::translate("FileAccess", "无法复制示例项目文件 %1。")
                                       .arg(QDir::toNativeSeparators(target)));
        // Files copied out of resources are read-only.
        QFile::setPermissions(target,
                              QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    return Status::success();
}

} // namespace

QString chooseProjectRoot(const QString& exeDir, const QString& dataDir)
{
    // An installed copy never writes beside its executable, not even as root.
    const QString clean = QDir::cleanPath(exeDir);
    if (clean.startsWith(QLatin1String("/usr/")) || clean.startsWith(QLatin1String("/opt/")))
        return dataDir;
    const QString beside = exeDir + QStringLiteral("/Project");
    // An existing Project/ decides by its own writability; otherwise the executable's folder must
    // accept a new entry, because Project/ would be created there.
    if (QFileInfo(beside).isDir() ? canCreateFilesIn(beside) : canCreateFilesIn(exeDir))
        return exeDir;
    return dataDir;
}

Status prepareProjectFolder(ProjectDocument& state, const QString& root, const QString& sampleDir)
{
    // cleanPath strips any trailing slash, so appending "/Project/" gives exactly one separator
    // and the trailing slash that copySample relies on.
    const QString dir = QDir::cleanPath(root) + QStringLiteral("/Project/");
    state.projectDir = dir;
    state.projectFileName = QStringLiteral("Project.kvp");
    state.projectFilePath = dir + state.projectFileName;
    state.defaultProjectFilePath = state.projectFilePath;
    if (!QDir().mkpath(dir))
        return Status::failure(QCoreApplication::translate("FileAccess", "无法创建项目文件夹 %1。")
                                   .arg(QDir::toNativeSeparators(dir)));
    // QFileInfo also understands ":/..." resource paths, so a resource sample passes the isDir
    // test.
    if (!QFileInfo::exists(state.projectFilePath) && !sampleDir.isEmpty() && QFileInfo(sampleDir).isDir()) {
        if (Status copied = copySample(sampleDir, dir); !copied)
            return copied;
    }
    // Runs whether or not a sample was copied, so every prepared project has ExtFile/.
    return ensureExtFileFolder(state);
}

} // namespace dotsign
