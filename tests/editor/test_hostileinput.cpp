// What an operator can throw at the document editor: a table of ten
// thousand rows pasted from a spreadsheet, and a picture of 20,000 × 20,000
// pixels inserted, pasted or dropped. The window stays usable, says what it
// refused, and the document saves and loads again. How long the table paste
// takes is recorded as a property (never asserted).
#include "render/richdocument.h"
#include "support_editor.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextEdit>
#include <QTextTable>
#include <QUrl>
#include <QtEndian>
#include <functional>

using namespace dotsign;
using namespace dotsign::test;

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file that says it is `width` × `height` and holds one row: what a
// reader sees first of a huge picture.
QByteArray hugePng(int width, int height)
{
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // The IHDR chunk follows the 8-byte signature: length, "IHDR", width, height, ..., CRC.
    qToBigEndian(quint32(width), png.data() + 16);
    qToBigEndian(quint32(height), png.data() + 20);
    qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

int tableRows(const QTextDocument* doc)
{
    int rows = 0;
    for (QTextFrame* frame : doc->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            rows += table->rows();
    return rows;
}

} // namespace

TEST_F(EditorTest, ATenThousandRowTablePastedSavesAndLoadsAgain)
{
    zone().zoneFile = QStringLiteral("table.kvf");
    DocumentEditor* window = openEditor();
    QString html = QStringLiteral("<table border=1>");
    for (int row = 0; row < 10000; ++row)
        html += QStringLiteral("<tr><td>%1</td><td>货品%1</td><td>%2 元</td></tr>").arg(row).arg(row % 97);
    html += QStringLiteral("</table>");
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(mime);
    QElapsedTimer clock;
    clock.start();
    window->textEdit()->paste();
    RecordProperty("table_paste_ms", static_cast<int>(clock.elapsed()));
    const int pasted = tableRows(window->richDocument().document());
    EXPECT_GT(pasted, 0);
    if (pasted < 10000) {
        ASSERT_FALSE(prompts.messages.isEmpty()) << "rows were refused without a word";
    }
    clock.restart();
    ASSERT_TRUE(window->Save());
    window->refreshPreview();
    RecordProperty("table_save_ms", static_cast<int>(clock.elapsed()));

    RichDocument loaded;
    ASSERT_TRUE(loaded.loadFile(projectPath(QStringLiteral("table.kvf"))).ok);
    EXPECT_EQ(tableRows(loaded.document()), pasted);
}

TEST_F(EditorTest, AHugePictureIsRefusedWithItsSizeBeforeItIsDecoded)
{
    const QString file = projectPath(QStringLiteral("huge.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(hugePng(20000, 20000));
    out.close();
    DocumentEditor* window = openEditor();
    auto* edit = window->textEdit();

    auto paste = [&](const std::function<void(QMimeData&)>& fill) {
        auto* mime = new QMimeData;
        fill(*mime);
        QGuiApplication::clipboard()->setMimeData(mime);
        edit->paste();
    };
    const struct
    {
        const char* how;
        std::function<void()> insert;
    } ways[] = {
        {"the insert-picture command",
         [&] {
             prompts.openChoice = FileChoice{file, 0};
             window->insertPicture();
         }},
        {"pasted",
         [&] { paste([](QMimeData& m) { m.setData(QStringLiteral("image/png"), hugePng(20000, 20000)); }); }},
        {"a file pasted or dropped",
         [&] { paste([&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(file)}); }); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        prompts.messages.clear();
        way.insert();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("20000 × 20000")))
            << prompts.messages.first().toStdString();
        EXPECT_FALSE(edit->toHtml().contains(QStringLiteral("<img")));
    }
}
