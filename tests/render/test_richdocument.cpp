/*
 * Tests RichDocument, the rich-text document behind graphic-text zones. It checks how a file's
 * exact extension chooses native or RTF reading and writing, the top margin and line spacing,
 * unsmoothed painting, and the cutting of pasted tables to row and column limits. It also checks
 * paintZoneDocument, which loads a zone's document from the project folder and renders it for
 * download or preview. The fixture writes a document into a temporary project folder and points a
 * 64 x 16 zone at it. Several tests then feed the render to CopyZoneToPlanes to see how its height
 * turns into pages.
 */
#include "render/richdocument.h"

#include "project/zonefiles.h"
#include "render/documentzone.h"
#include "render/kvfformat.h"
#include "render/ledplanes.h"
#include "render/richdocumentsafety.h"
#include "test_richsupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace dotsign;
using namespace dotsign::testing;

namespace {

// A project folder with one graphic-text zone (64 x 16 at 0, 16 of a
// 128 x 32 screen) whose document is written by `make`.
class DocumentZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The project file sits in the temporary folder, and that folder is where the zone's
        // document is looked for.
        m_state.setProjectFile(m_dir.filePath(QStringLiteral("Project.kvp")));
        m_zone.zoneType = ZoneDocument;
        m_zone.zoneX = 0;
        m_zone.zoneY = 16;
        m_zone.zoneWidth = 64;
        m_zone.zoneHeight = 16;
    }

    void writeDocument(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The stored path points to another folder, yet the render still finds the file in the
        // project folder.
        m_zone.zoneFile = QStringLiteral("C:\\old\\place\\") + name; // only the file name counts
    }

    void writeDocument(const QString& name, const std::function<void(RichDocument&)>& make)
    {
        RichDocument doc;
        make(doc);
        // A name ending in .rtf is saved as RTF and any other name in the native format, so each
        // test chooses the writer through its file name.
        writeDocument(name, name.endsWith(QLatin1String(".rtf")) ? doc.saveRtf() : doc.saveNative());
    }

    DocumentRender render(DocumentPurpose purpose = DocumentPurpose::Download)
    {
        return paintZoneDocument(m_state, m_zone, purpose);
    }

    QTemporaryDir m_dir;
    ProjectDocument m_state;
    ZoneRecord m_zone;
};

void insertPicture(RichDocument& doc, const QImage& picture)
{
    // The image is registered as a resource under the same name the image format refers to, so the
    // layout can find it when painting.
    doc.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p.png")), picture);
    QTextImageFormat format;
    format.setName(QStringLiteral("p.png"));
    QTextCursor(doc.document()).insertImage(format);
}

// A document exactly `rows` high: one paragraph of that fixed line height.
void fixedHeightDocument(RichDocument& doc, int rows)
{
    QTextCursor cursor(doc.document());
    QTextBlockFormat format;
    // A fixed line height makes the formatted document exactly rows pixels high, plus any top
    // margin; the height tests build on this.
    format.setLineHeight(rows, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(format);
    cursor.insertText(QStringLiteral("x"));
}

bool isBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return false;
    return true;
}

} // namespace

TEST(RichDocument, FormatIsChosenByTheExactExtension)
{
    // Matching is case-sensitive and looks only at the last suffix, so A.KVF, a.Rtf and a.kvf.bak
    // map to no format.
    const std::pair<const char*, DocumentFormat> cases[] = {
        {"a.kvf", DocumentFormat::Native}, {"a.kvc", DocumentFormat::Native},
        {"a.rtf", DocumentFormat::Rtf},    {"a.KVF", DocumentFormat::None},
        {"a.Rtf", DocumentFormat::None},   {"a.txt", DocumentFormat::None},
        {"kvf", DocumentFormat::None},     {"a.kvf.bak", DocumentFormat::None},
        {"", DocumentFormat::None},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(documentFormatForPath(QString::fromLatin1(path)), format) << path;
}

TEST(RichDocument, OtherExtensionsLeaveTheDocumentAsItWas)
{
    QTemporaryDir dir;
    RichDocument source;
    fixedHeightDocument(source, 20);
    const QString upper = dir.filePath(QStringLiteral("A.KVF"));
    QFile file(upper);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(source.saveNative());
    file.close();

    RichDocument doc;
    QTextCursor(doc.document()).insertText(QStringLiteral("kept"));
    // Loading a file whose extension maps to no format reports success and keeps the old content.
    EXPECT_TRUE(doc.loadFile(upper).ok);
    EXPECT_EQ(doc.document()->toPlainText(), QStringLiteral("kept"));
}

TEST(RichDocument, UnreadableRtfReportsTheReadError)
{
    QTemporaryDir dir;
    // Text that is not RTF and an empty file both fail, with the same message and caption.
    for (const QByteArray& content : {QByteArray("not rtf at all"), QByteArray()}) {
        const QString path = dir.filePath(QStringLiteral("bad.rtf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        RichDocument doc;
        const Status status = doc.loadFile(path);
        EXPECT_FALSE(status.ok);
        EXPECT_EQ(status.message, QStringLiteral("错误"));
        EXPECT_EQ(status.caption, QStringLiteral("文件读错误。"));
    }
    RichDocument doc;
    // A file that does not exist fails with the same caption.
    EXPECT_EQ(doc.loadFile(dir.filePath(QStringLiteral("missing.rtf"))).caption,
              QStringLiteral("文件读错误。"));
}

TEST(RichDocument, SaveFileWritesNativeOnlyForKvf)
{
    QTemporaryDir dir;
    RichDocument doc;
    buildFullDocument(doc.document());
    ASSERT_TRUE(doc.saveFile(dir.filePath(QStringLiteral("a.kvf"))).ok);
    ASSERT_TRUE(doc.saveFile(dir.filePath(QStringLiteral("a.kvc"))).ok);
    QFile native(dir.filePath(QStringLiteral("a.kvf")));
    QFile other(dir.filePath(QStringLiteral("a.kvc")));
    ASSERT_TRUE(native.open(QIODevice::ReadOnly) && other.open(QIODevice::ReadOnly));
    // A .kvf file begins with the native header line, while a .kvc file is written as RTF even
    // though .kvc maps to the native format.
    EXPECT_TRUE(native.readAll().startsWith("KVF 1\n"));
    EXPECT_TRUE(other.readAll().startsWith("{\\rtf1"));
    RichDocument loaded;
    ASSERT_TRUE(loaded.loadFile(dir.filePath(QStringLiteral("a.kvc"))).ok) << "RTF under .kvc is still read";
    EXPECT_TRUE(loaded.document()->toPlainText().contains(QStringLiteral("欢迎光临")));
}

TEST(RichDocument, TopMarginAndLineSpacing)
{
    RichDocument doc;
    doc.setLayoutWidth(64);
    fixedHeightDocument(doc, 20);
    EXPECT_EQ(doc.documentHeight(), 20);
    doc.setTopMargin(7);
    EXPECT_EQ(doc.topMargin(), 7);
    // 20 rows of text plus a margin of 7 give 27.
    EXPECT_EQ(doc.documentHeight(), 27) << "the formatted height includes the shift";
    doc.setTopMargin(100);
    // Any margin above kMaxTopMargin is clamped to it.
    EXPECT_EQ(doc.topMargin(), kMaxTopMargin);

    RichDocument spaced;
    QTextCursor cursor(spaced.document());
    cursor.insertText(QStringLiteral("a"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("b"));
    cursor.select(QTextCursor::Document);
    applyLineSpacing(cursor, 150);
    EXPECT_EQ(paragraphLineSpacing(spaced.document()->begin()), 150);
    EXPECT_EQ(paragraphLineSpacing(spaced.document()->lastBlock()), 150);
    // Going back to 100% sets the line height type to single instead of storing a proportional
    // 100.
    applyLineSpacing(cursor, 100);
    EXPECT_EQ(paragraphLineSpacing(spaced.document()->begin()), 100);
    EXPECT_EQ(spaced.document()->begin().blockFormat().lineHeightType(), QTextBlockFormat::SingleHeight);
}

TEST(RichDocument, TextIsPaintedWithoutSmoothing)
{
    RichDocument doc;
    doc.setLayoutWidth(64);
    QTextCharFormat green;
    green.setForeground(QColor(0, 128, 0));
    QTextCursor cursor(doc.document());
    cursor.insertText(QStringLiteral("中文"));
    cursor.insertText(QStringLiteral("AB"), green);
    const QImage image = doc.render(doc.documentWidth(), doc.documentHeight());
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            // Every pixel must be pure black, the default red or the exact 0x008000 green; any
            // blended edge colour fails the test.
            ASSERT_TRUE(p == 0 || p == 0xFF0000 || p == 0x008000) << std::hex << p << " at " << x << "," << y;
            lit += p != 0;
        }
    }
    EXPECT_GT(lit, 20) << "default text is red, on black";
}

// Pasted tables are cut to a row budget shared by all their tables and to a
// number of columns each, keeping the first rows and columns.
TEST(RichDocument, LimitTablesKeepsTheFirstRowsAndColumns)
{
    struct Table
    {
        int rows;
        int columns;
        bool nestedInPrevious;
    };
    const struct
    {
        const char* what;
        std::vector<Table> tables;
        int maxRows, maxColumns;
        std::vector<int> rowsKept; // per table, in document order
        int columnsKept;
    } cases[] = {
        {"within the limits", {{3, 2, false}, {4, 5, false}}, 10, 5, {3, 4}, 5},
        {"one long table", {{1000, 3, false}}, 10, 5, {10}, 3},
        {"the budget is shared", {{6, 2, false}, {6, 2, false}, {6, 2, false}}, 10, 5, {6, 4, 1}, 2},
        {"too wide", {{2, 100, false}}, 10, 7, {2}, 7},
        {"a nested table counts", {{3, 3, false}, {20, 2, true}}, 10, 5, {3, 7}, 3},
    };
    // In "the budget is shared", 6 + 4 rows use up the budget of 10, yet the third table still
    // keeps 1 row rather than being removed. In the nested case the outer table keeps 3 rows and
    // the inner one 7. columnsKept is the widest table after cutting: 3 and 2 give 3, and 100 cut
    // to 7 gives 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextTable* previous = nullptr;
        for (const Table& t : c.tables) {
            // A nested table goes into the first cell of the table before it; otherwise each table
            // is added at the end of the document.
            if (t.nestedInPrevious && previous)
                cursor = previous->cellAt(0, 0).firstCursorPosition();
            else
                cursor.movePosition(QTextCursor::End);
            QTextTable* table = cursor.insertTable(t.rows, t.columns);
            for (int row = 0; row < t.rows; ++row)
                table->cellAt(row, 0).firstCursorPosition().insertText(QStringLiteral("r%1").arg(row));
            previous = table;
        }
        const TableLimit limit = limitTables(&doc, c.maxRows, c.maxColumns);

        QList<QTextTable*> tables;
        // collect walks the frames depth first, each parent before its children, so tables come
        // out in document order with an outer table before the table nested in it.
        std::function<void(QTextFrame*)> collect = [&](QTextFrame* frame) {
            for (QTextFrame* child : frame->childFrames()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    tables.append(table);
                collect(child);
            }
        };
        collect(doc.rootFrame());
        ASSERT_EQ(tables.size(), int(c.rowsKept.size()));
        int kept = 0;
        for (int i = 0; i < tables.size(); ++i) {
            EXPECT_EQ(tables[i]->rows(), c.rowsKept[i]) << "table " << i;
            EXPECT_LE(tables[i]->columns(), c.maxColumns);
            const int last = tables[i]->rows() - 1;
            EXPECT_EQ(tables[i]->cellAt(last, 0).firstCursorPosition().block().text(),
                      QStringLiteral("r%1").arg(last));
            kept += tables[i]->rows();
        }
        int before = 0;
        for (const Table& t : c.tables)
            before += t.rows;
        EXPECT_EQ(limit.rowsBefore, before);
        EXPECT_EQ(limit.rowsKept, kept);
        EXPECT_EQ(limit.columnsKept, c.columnsKept);
        // cut() must be true exactly when some row or column was dropped.
        EXPECT_EQ(limit.cut(), kept < before || c.columnsKept < limit.columnsBefore);
    }
}

TEST_F(DocumentZoneTest, PictureOnlyDocumentIsItsPictureAtTheTopLeft)
{
    const QImage picture = testPicture(20, 16);
    writeDocument(QStringLiteral("pic.kvf"), [&](RichDocument& doc) { insertPicture(doc, picture); });
    const DocumentRender result = render();
    ASSERT_TRUE(result.found);
    ASSERT_TRUE(result.status.ok);
    EXPECT_EQ(result.image.width(), 64) << "laid out at the zone width, left of the editor's scroll bar";
    EXPECT_EQ(result.image.copy(0, 0, 20, 16).convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
    // Right of the 20-pixel-wide picture, the rest of the zone width is black.
    EXPECT_TRUE(isBlack(result.image.copy(20, 0, 44, result.image.height())));
}

TEST_F(DocumentZoneTest, TallDocumentFillsWholePagesOfThePlanes)
{
    writeDocument(QStringLiteral("tall.kvf"), [](RichDocument& doc) { fixedHeightDocument(doc, 40); });
    const DocumentRender result = render();
    ASSERT_EQ(result.image.height(), 40) << "the download renders the document's own height";

    LedPlanes planes;
    const CopyResult copy =
        CopyZoneToPlanes(planes, result.image, m_zone, 128, 32, 127, LedPlanes::kDocumentRows, true);
    EXPECT_FALSE(copy.overflowed);
    // 40 rows round up to three 16-row pages, giving 48.
    EXPECT_EQ(m_zone.zoneInfoHeight, 48);

    const DocumentRender preview = render(DocumentPurpose::Preview);
    EXPECT_EQ(preview.image.height(), 48) << "the preview rounds up to whole pages";
}

TEST_F(DocumentZoneTest, EmptyDocumentIsOneBlackPage)
{
    writeDocument(QStringLiteral("empty.kvf"), [](RichDocument&) {});
    for (DocumentPurpose purpose : {DocumentPurpose::Download, DocumentPurpose::Preview}) {
        const DocumentRender result = render(purpose);
        ASSERT_TRUE(result.found);
        // An empty document still renders one full 64 x 16 page for both purposes.
        EXPECT_EQ(result.image.height(), 16);
        EXPECT_EQ(result.image.width(), 64);
        EXPECT_TRUE(isBlack(result.image));
    }
}

TEST_F(DocumentZoneTest, TopMarginShiftsTheContentAndIsKeptInTheHeight)
{
    writeDocument(QStringLiteral("shift.rtf"), [](RichDocument& doc) {
        fixedHeightDocument(doc, 16);
        doc.setTopMargin(4);
    });
    const DocumentRender result = render();
    ASSERT_TRUE(result.status.ok);
    // 16 rows of text plus a top margin of 4 give 20, and the first 4 rows are black.
    EXPECT_EQ(result.image.height(), 20) << "the shifted last rows are not cut off";
    EXPECT_TRUE(isBlack(result.image.copy(0, 0, 64, 4)));
}

TEST_F(DocumentZoneTest, MissingFilesAndOtherExtensions)
{
    m_zone.zoneFile = QStringLiteral("nothing.kvf");
    // A missing file and an empty file name both give found false.
    EXPECT_FALSE(render().found);
    m_zone.zoneFile.clear();
    EXPECT_FALSE(render().found);

    writeDocument(QStringLiteral("UPPER.KVF"), [](RichDocument& doc) { fixedHeightDocument(doc, 40); });
    const DocumentRender upper = render();
    EXPECT_TRUE(upper.found);
    // The file exists, so found is true, but its capital extension means nothing is loaded.
    EXPECT_EQ(upper.image.height(), 16) << "a capitalised extension loads nothing: one empty page";
    EXPECT_TRUE(isBlack(upper.image));
}

TEST_F(DocumentZoneTest, PreviewRaisesLowZonesToSixteenRows)
{
    m_zone.zoneHeight = 8;
    writeDocument(QStringLiteral("low.kvf"), [](RichDocument& doc) { fixedHeightDocument(doc, 20); });
    const DocumentRender preview = render(DocumentPurpose::Preview);
    // A zone 8 rows high is previewed with 16-row pages, so 20 rows round up to 32. The download
    // keeps pages of 8 rows and the document's own 20 rows.
    EXPECT_EQ(preview.pageHeight, 16);
    EXPECT_EQ(preview.image.height(), 32);
    const DocumentRender download = render(DocumentPurpose::Download);
    EXPECT_EQ(download.pageHeight, 8);
    EXPECT_EQ(download.image.height(), 20);
}

TEST_F(DocumentZoneTest, BrokenRtfStillRendersWithTheMessage)
{
    writeDocument(QStringLiteral("broken.rtf"), QByteArray("this is not rtf"));
    const DocumentRender result = render();
    EXPECT_TRUE(result.found);
    // A failed RTF read still yields a one-page image along with the failing status.
    EXPECT_FALSE(result.status.ok);
    EXPECT_EQ(result.status.message, QStringLiteral("错误"));
    EXPECT_EQ(result.image.height(), 16);
}

TEST_F(DocumentZoneTest, HugeDocumentsAreCutBelowThePlaneLimit)
{
    writeDocument(QStringLiteral("huge.kvf"), [](RichDocument& doc) { fixedHeightDocument(doc, 100000); });
    const DocumentRender result = render();
    // The render is capped at kDocumentRows plus one page of the zone.
    EXPECT_LE(result.image.height(), LedPlanes::kDocumentRows + m_zone.zoneHeight);
    // The cut lies beyond what the copy takes (16 x 4096 / 32 = 2048 rows), so
    // the planes get the same pages as from the whole document.
    LedPlanes planes;
    CopyZoneToPlanes(planes, result.image, m_zone, 128, 32, 127, LedPlanes::kDocumentRows, true);
    EXPECT_EQ(m_zone.zoneInfoHeight, 2048);
}
