// What an operator can throw at the document editor: a table of ten
// thousand rows pasted from a spreadsheet or a word processor, and a picture
// of 20,000 × 20,000 pixels inserted, pasted or dropped. The window stays
// usable, says what it cut or refused, and the document saves and loads
// again. How long the table paste takes is recorded as a property (never
// asserted).
#include "render/richdocument.h"
#include "render/richdocumentsafety.h"
#include "render/rtfwriter.h"
#include "support_editor.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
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

const QTextTable* firstTable(const QTextDocument* doc)
{
    for (QTextFrame* frame : doc->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    return nullptr;
}

QString cellText(const QTextTable* table, int row, int column)
{
    return table->cellAt(row, column).firstCursorPosition().block().text();
}

} // namespace

// A spreadsheet offers HTML, a word processor RTF: either way the table is
// cut to the first rows before the editor lays it out, the operator is told,
// and what was kept saves and loads again.
TEST_F(EditorTest, ATenThousandRowTablePastedIsCutToItsFirstRowsWithANote)
{
    const int kRows = 10000;
    QString html = QStringLiteral("<table border=1>");
    for (int row = 0; row < kRows; ++row)
        html += QStringLiteral("<tr><td>%1</td><td>货品%1</td><td>%2 元</td></tr>").arg(row).arg(row % 97);
    html += QStringLiteral("</table>");
    QTextDocument spreadsheet;
    spreadsheet.setHtml(html);

    const struct
    {
        const char* how;
        const char* mime;
        QByteArray data;
    } ways[] = {
        {"as HTML", "text/html", html.toUtf8()},
        {"as RTF", "text/rtf", writeRtf(&spreadsheet)},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        zone().zoneFile = QStringLiteral("table.kvf");
        QFile::remove(projectPath(zone().zoneFile));
        prompts.messages.clear();
        DocumentEditor* window = openEditor();
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(way.mime), way.data);
        QGuiApplication::clipboard()->setMimeData(mime);
        QElapsedTimer clock;
        clock.start();
        window->textEdit()->paste();
        RecordProperty(std::string("table_paste_ms_") + way.mime, static_cast<int>(clock.elapsed()));

        const QTextTable* table = firstTable(window->richDocument().document());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows(), kMaxPastedTableRows);
        EXPECT_EQ(table->columns(), 3);
        const int last = kMaxPastedTableRows - 1;
        EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("货品0"));
        EXPECT_EQ(cellText(table, last, 1), QStringLiteral("货品%1").arg(last));
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages.first().contains(QString::number(kMaxPastedTableRows)));
        EXPECT_TRUE(prompts.messages.first().contains(QString::number(kRows)));

        ASSERT_TRUE(window->Save());
        window->refreshPreview();
        RichDocument loaded;
        ASSERT_TRUE(loaded.loadFile(projectPath(QStringLiteral("table.kvf"))).ok);
        ASSERT_NE(firstTable(loaded.document()), nullptr);
        EXPECT_EQ(firstTable(loaded.document())->rows(), kMaxPastedTableRows);
        closeEditor();
    }
}

// A table too wide keeps its first columns, and the note speaks of columns only.
TEST_F(EditorTest, ATableTooWideKeepsItsFirstColumns)
{
    DocumentEditor* window = openEditor();
    QString html = QStringLiteral("<table><tr>");
    for (int column = 0; column < 100; ++column)
        html += QStringLiteral("<td>c%1</td>").arg(column);
    html += QStringLiteral("</tr></table>");
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(mime);
    window->textEdit()->paste();
    const QTextTable* table = firstTable(window->richDocument().document());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), kMaxPastedTableColumns);
    EXPECT_EQ(cellText(table, 0, kMaxPastedTableColumns - 1),
              QStringLiteral("c%1").arg(kMaxPastedTableColumns - 1));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().contains(
        QStringLiteral("前 %1 列（原有 100 列）").arg(kMaxPastedTableColumns)))
        << prompts.messages.first().toStdString();
    EXPECT_FALSE(prompts.messages.first().contains(QStringLiteral("行")));
}

// A table within the limits pastes whole and without a word.
TEST_F(EditorTest, ASmallTablePastesWholeWithoutANote)
{
    DocumentEditor* window = openEditor();
    auto* mime = new QMimeData;
    mime->setHtml(
        QStringLiteral("<table><tr><td>甲</td><td>乙</td></tr><tr><td>丙</td><td>丁</td></tr></table>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    window->textEdit()->paste();
    const QTextTable* table = firstTable(window->richDocument().document());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(cellText(table, 1, 1), QStringLiteral("丁"));
    EXPECT_TRUE(prompts.messages.isEmpty());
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
        EXPECT_EQ(prompts.takeErrors(), prompts.messages) << "refused in an error box";
        EXPECT_FALSE(edit->toHtml().contains(QStringLiteral("<img")));
    }
}
