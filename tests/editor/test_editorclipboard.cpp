// The editing area takes what word processors and other editor windows put
// on the clipboard or drop on it: Rich Text Format, the editor's own format
// with its pictures, and document files; and it has no horizontal scroll bar.

#include "render/documentclip.h"
#include "render/richdocumentsafety.h"
#include "support_editor.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

namespace dotsign::test {
namespace {

const QByteArray kWordPadRtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil Arial;}}"
                               "\\f0\\fs24 plain \\b Bold\\b0  end\\par}";

// The character format of the first occurrence of `word` in the document.
QTextCharFormat formatOf(QTextDocument* doc, const QString& word)
{
    QTextCursor found = doc->find(word);
    return found.isNull() ? QTextCharFormat() : found.charFormat();
}

TEST_F(EditorTest, PastedRtfKeepsItsFormatting)
{
    DocumentEditor* window = openEditor();
    for (const QString& mimeType : rtfClipMimes()) {
        SCOPED_TRACE(mimeType.toStdString());
        window->richDocument().clear();
        auto* mime = new QMimeData;
        mime->setData(mimeType, kWordPadRtf);
        QGuiApplication::clipboard()->setMimeData(mime);
        window->textEdit()->paste();
        QTextDocument* doc = window->richDocument().document();
        EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("plain Bold")))
            << doc->toPlainText().toStdString();
        EXPECT_EQ(formatOf(doc, QStringLiteral("Bold")).fontWeight(), QFont::Bold);
        EXPECT_NE(formatOf(doc, QStringLiteral("plain")).fontWeight(), QFont::Bold);
    }
}

// A copy from one zone's document pastes whole into another's: the own
// format carries the pictures, which plain HTML would only name.
TEST_F(EditorTest, CopyAndPasteInTheOwnFormatKeepsPictures)
{
    DocumentEditor* window = openEditor();
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    ASSERT_TRUE(window->insertImage(picture));
    window->textEdit()->selectAll();
    window->textEdit()->copy();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(QString::fromLatin1(kDocumentClipMime)));
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("text/rtf")));

    // The second editor window's document has none of the first one's pictures.
    window->richDocument().clear();
    ASSERT_TRUE(documentPictureNames(window->richDocument().document()).isEmpty());
    window->textEdit()->paste();
    const QStringList names = documentPictureNames(window->richDocument().document());
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(window->richDocument().render(64, 16).pixelColor(5, 5), QColor(0, 255, 0));

    // Pasted again next to itself: the second copy gets a name of its own.
    window->textEdit()->paste();
    EXPECT_EQ(documentPictureNames(window->richDocument().document()).size(), 2);
}

TEST_F(EditorTest, DroppedDocumentFilesGoInAtTheCaret)
{
    DocumentEditor* window = openEditor();
    const QString path = projectPath(QStringLiteral("dropped.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kWordPadRtf);
    file.close();
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    QGuiApplication::clipboard()->setMimeData(mime);
    window->textEdit()->paste();
    EXPECT_EQ(formatOf(window->richDocument().document(), QStringLiteral("Bold")).fontWeight(), QFont::Bold);
}

TEST_F(EditorTest, TheEditingAreaHasNoHorizontalScrollBar)
{
    DocumentEditor* window = openEditor();
    EXPECT_EQ(window->textEdit()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->textEdit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

} // namespace
} // namespace dotsign::test
