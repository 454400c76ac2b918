// Killing the program at any moment of the document editor's save leaves
// the document and the zone's picture each as it was before or as the save
// makes it, byte for byte. The two are separate files, written one after the
// other: a kill between them leaves the new document with the old picture.
// The picture is only the layout view's thumbnail (the preview, the send
// and the USB-disk export all draw the zone again from the document), and
// the next drawing of the zone replaces it.
#include "editor/support_editor.h"
#include "project/zonefiles.h"
#include "render/richdocument.h"
#include "support/killrounds.h"

#include <QAction>
#include <QFile>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

class EditorCrashTest : public EditorTest
{
};

} // namespace

TEST_F(EditorCrashTest, KilledSavesLeaveTheOldOrTheNewDocumentAndPicture)
{
    zone().zoneFile = QStringLiteral("crash.kvf");
    DocumentEditor* window = openEditor();
    const QString texts[2] = {QStringLiteral("旧的一页"), QStringLiteral("新的三页文字，").repeated(12)};
    auto saveVersion = [&](int v) {
        window->textEdit()->selectAll();
        window->textEdit()->insertPlainText(texts[v]);
        window->findAction(QStringLiteral("saveFile"))->trigger();
    };
    const QString document = projectPath(QStringLiteral("crash.kvf"));
    const QString picture = zoneBitmapFilePath(state, 1, 1);
    QByteArray documents[2], pictures[2];
    for (int v : {1, 0}) {
        saveVersion(v);
        documents[v] = readAll(document);
        pictures[v] = readAll(picture);
    }
    ASSERT_NE(documents[0], documents[1]);
    ASSERT_NE(pictures[0], pictures[1]);

    KillRounds run;
    run.rounds = 15; // a child of the window process is slow to start writing
    bool newSeen = false;
    runKillRounds(
        run, [&](int i) { saveVersion((i + 1) % 2); },
        [&](int) {
            const QByteArray doc = readAll(document);
            const QByteArray pic = readAll(picture);
            ASSERT_TRUE(doc == documents[0] || doc == documents[1]) << doc.size() << " bytes";
            ASSERT_TRUE(pic == pictures[0] || pic == pictures[1]) << pic.size() << " bytes";
            newSeen |= doc == documents[1];
            RichDocument loaded;
            ASSERT_TRUE(loaded.loadFile(document).ok);
        });
    EXPECT_GT(run.interrupted, 0);
    EXPECT_TRUE(newSeen) << "no save finished before a kill: the rounds tested nothing";
}
