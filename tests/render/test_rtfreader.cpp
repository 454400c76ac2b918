/*
 * Tests the RTF reader through RichDocument::loadRtf, comparing the loaded QTextDocument with
 * expected plain text or with short descriptions from the shared test helpers. Most cases wrap a
 * body in rtf(), whose header sets code page 936, a charset 134 font 0, an Arial font 1 and a
 * colour table. Fonts and colours named in the expectations refer to those entries. The tests
 * cover code pages and Unicode escapes, character and paragraph formats, tables, pictures, hostile
 * input and documents saved by other editors. Lengths in twips become pixels at 15 twips each
 * throughout, so \li300 is 20.
 */
#include "render/rtfreader.h"

#include "render/richdocument.h"
#include "test_richsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextTable>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::testing;

namespace {

QByteArray rtf(const QByteArray& body)
{
    // Colour entry 0 is empty, meaning automatic; entry 1 is 255,0,0 and entry 2 is 0,128,0, which
    // is why \cf1 reads #ff0000 and \cf2 #008000. Font 0's name is given as code-page bytes, and
    // the name read from them appears as the default face in the expectations.
    return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
           "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}" +
           body + "}";
}

// The first text fragment of the document.
QTextFragment firstFragment(const QTextDocument* doc)
{
    // Blocks without fragments are skipped; if no block has one, the result is an invalid
    // fragment.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            return it.fragment();
    }
    return QTextFragment();
}

} // namespace

TEST(RtfReader, TextAndCodePages)
{
    struct Case
    {
        const char* what;
        QByteArray data;
        QString text;
    };
    const Case cases[] = {
        {"plain text", rtf("Hello world"), QStringLiteral("Hello world")},
        {"GBK bytes of a charset 134 font", rtf("\\f0 \\'bb\\'b6\\'d3\\'ad"), QStringLiteral("欢迎")},
        {"GBK by the document code page", "{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}",
         QStringLiteral("你好")},
        {"Latin-1 font in a GBK document", rtf("\\f1 caf\\'e9"), QStringLiteral("café")},
        {"\\u with one fallback character", rtf("\\uc1\\u23435?x"), QStringLiteral("宋x")},
        {"\\u with GBK fallback bytes", rtf("\\uc2\\u23435\\'cb\\'cex"), QStringLiteral("宋x")},
        {"negative \\u", rtf("\\u-3913?"), QString(QChar(0xF0B7))},
        {"\\uc0 skips nothing", rtf("\\uc0\\u65 B"), QStringLiteral("AB")},
        {"fallback ends at the group end", rtf("{\\uc5\\u20013}ab"), QStringLiteral("中ab")},
        {"escaped braces and backslash", rtf("a\\{b\\}c\\\\d"), QStringLiteral("a{b}c\\d")},
        {"tab, line break and non-breaking space", rtf("a\\tab b\\line c\\~d"),
         QStringLiteral("a\tb") + QChar(0x2028) + QStringLiteral("c") + QChar(0xA0) + QStringLiteral("d")},
        {"typographic characters", rtf("\\lquote x\\rquote \\endash\\emdash\\bullet"),
         QStringLiteral("‘x’–—•")},
        {"unknown optional destination skipped", rtf("{\\*\\unknowndest secret}shown"),
         QStringLiteral("shown")},
        {"header, footer and info skipped", rtf("{\\info{\\title T}}{\\header H}{\\footer F}body"),
         QStringLiteral("body")},
        {"field result shown, instruction skipped",
         rtf("{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}"), QStringLiteral("link")},
        {"line breaks in the file are not text", rtf("ab\r\ncd"), QStringLiteral("abcd")},
        {"paragraphs", rtf("one\\par two\\par three"), QStringLiteral("one\ntwo\nthree")},
        {"page break is a new paragraph", rtf("one\\page two"), QStringLiteral("one\ntwo")},
        {"font names in GBK", "{\\rtf1{\\fonttbl{\\f0\\fcharset134 \\'ba\\'da\\'cc\\'e5;}}\\f0 x}",
         QStringLiteral("x")},
        {"\\pc: code page 437", "{\\rtf1\\pc \\'9b}", QStringLiteral("¢")},
        {"\\pca: code page 850", "{\\rtf1\\pca \\'9b}", QStringLiteral("ø")},
        {"\\mac: Mac Roman", "{\\rtf1\\mac \\'8e}", QStringLiteral("é")},
        {"\\ansi after \\ansicpg936: Windows-1252", "{\\rtf1\\ansicpg936\\ansi \\'e9}", QStringLiteral("é")},
        {"\\deff: text without \\f is in the default font's code page",
         "{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset134 B;}}\\'c4\\'e3}",
         QStringLiteral("你")},
    };
    // A font's charset overrides the document code page: under \f1 (charset 0) the byte é reads as
    // é inside a GBK document. \deff1 gives text with no \f font 1's charset 134. \ansi after
    // \ansicpg936 brings Windows-1252 back.
    for (const Case& c : cases) {
        RichDocument doc;
        EXPECT_TRUE(doc.loadRtf(c.data).ok) << c.what;
        // Raw text keeps line separators and non-breaking spaces as they are.
        const QString text = doc.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
        EXPECT_EQ(text.toStdString(), c.text.toStdString()) << c.what;
    }
}

TEST(RtfReader, CharacterFormats)
{
    struct Case
    {
        const char* what;
        QByteArray body;
        QString expected; // describeChar of the first fragment
    };
    // Each expected string lists text, face, point size, flags (b, i, u, s), foreground,
    // background and a vertical position (v1 superscript, v2 subscript). \fs counts half-points,
    // so \fs48 is 24 pt and the default is 12 pt. An out-of-range \cf, or a \cf or \fs with no
    // number, falls back to automatic colour and 12 pt, and absurd sizes stop at 1638 pt.
    const Case cases[] = {
        {"defaults: font 0, 12 pt, automatic colour", "x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"font, size, colour", "\\f1\\fs48\\cf2 x", "[x|Arial|24pt||fg#008000|bg-|v0]"},
        {"bold italic underline strike", "\\b\\i\\ul\\strike x", "[x|宋体|12pt|bius|fg-|bg-|v0]"},
        {"switched off again", "\\b\\i\\ul\\strike\\b0\\i0\\ulnone\\strike0 x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"\\plain resets", "\\b\\cf1\\fs40\\plain x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"highlight", "\\highlight1 x", "[x|宋体|12pt||fg-|bg#ff0000|v0]"},
        {"\\cb background", "\\cb2 x", "[x|宋体|12pt||fg-|bg#008000|v0]"},
        {"colour outside the table is automatic", "\\cf9 x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"groups restore the formats", "{\\b\\cf1 a}x", "[a|宋体|12pt|b|fg#ff0000|bg-|v0]"},
        {"superscript", "\\super x", "[x|宋体|12pt||fg-|bg-|v1]"},
        {"absurd size is clamped", "\\fs99999999 x", "[x|宋体|1638pt||fg-|bg-|v0]"},
        {"\\b1 is bold", "\\b1 x", "[x|宋体|12pt|b|fg-|bg-|v0]"},
        {"\\ul0 is off like \\b0", "\\ul\\ul0 x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"every underline style underlines", "\\uldash x", "[x|宋体|12pt|u|fg-|bg-|v0]"},
        {"an underline style with 0 is off", "\\uld\\uldb0 x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"\\striked1 strikes", "\\striked1 x", "[x|宋体|12pt|s|fg-|bg-|v0]"},
        {"\\fs without a size is 12 pt", "\\fs48\\fs x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"\\cf without an index is automatic", "\\cf1\\cf x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"\\chcbpat background", "\\chcbpat2 x", "[x|宋体|12pt||fg-|bg#008000|v0]"},
        {"subscript", "\\sub x", "[x|宋体|12pt||fg-|bg-|v2]"},
        {"\\nosupersub ends superscript", "\\super\\nosupersub x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"double-byte text takes the associated font, size and weight", "\\dbch\\af1\\afs40\\ab x",
         "[x|Arial|20pt|b|fg-|bg-|v0]"},
        {"\\ab0 makes double-byte text not bold", "\\b\\dbch\\ab0 x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"\\ai without a parameter is italic", "\\dbch\\ai x", "[x|宋体|12pt|i|fg-|bg-|v0]"},
        {"associated words after \\loch are not used", "\\loch\\af1\\ab x", "[x|宋体|12pt||fg-|bg-|v0]"},
        {"associated words after \\rtlch are not used", "\\dbch\\rtlch\\ab x", "[x|宋体|12pt||fg-|bg-|v0]"},
    };
    // After \dbch, the words \af, \afs and \ab set the face, size and weight of the text (\afs40
    // is 20 pt); after \loch or \rtlch they are ignored.
    for (const Case& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(rtf(c.body)).ok) << c.what;
        const QTextFragment f = firstFragment(doc.document());
        EXPECT_EQ(describeChar(doc.document(), f.charFormat(), f.text()).toStdString(),
                  c.expected.toStdString())
            << c.what;
    }
    // Closing a group restores the formats from before it, checked here on the raw font weight of
    // the two fragments.
    RichDocument doc;
    ASSERT_TRUE(doc.loadRtf(rtf("{\\b a}x")).ok);
    EXPECT_EQ(doc.document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    auto second = doc.document()->begin().begin();
    ++second;
    EXPECT_EQ(second.fragment().charFormat().fontWeight(), QFont::Normal) << "the group's bold ends with it";
}

TEST(RtfReader, ParagraphFormats)
{
    struct Case
    {
        const char* what;
        QByteArray body;
        QString expected; // describeBlock of the first paragraph, without its text
    };
    // a is the alignment as Qt flag values (1 left, 2 right, 4 centred, 8 justified), and l r i t
    // b are the indents and spacings in pixels. h is the line-height type as in Qt (1
    // proportional, 2 fixed, 3 minimum) with its value. With \slmult1, \sl counts multiples of
    // 240, so \sl360 is 150% and \sl240 is left as single spacing. With \slmult0 or a bare
    // \slmult, a negative \sl is an exact height and a positive one a minimum: 300 / 15 = 20 and
    // 360 / 15 = 24.
    const Case cases[] = {
        {"centred", "\\qc x\\par", "P(a4 l0 r0 i0 t0 b0 h0/0 bg-)"},
        {"right", "\\qr x\\par", "P(a2 l0 r0 i0 t0 b0 h0/0 bg-)"},
        {"justified", "\\qj x\\par", "P(a8 l0 r0 i0 t0 b0 h0/0 bg-)"},
        {"indents in twips", "\\li300\\ri150\\fi-150 x\\par", "P(a1 l20 r10 i-10 t0 b0 h0/0 bg-)"},
        {"space before and after", "\\sb150\\sa300 x\\par", "P(a1 l0 r0 i0 t10 b20 h0/0 bg-)"},
        {"one and a half lines", "\\sl360\\slmult1 x\\par", "P(a1 l0 r0 i0 t0 b0 h1/150 bg-)"},
        {"single spacing stays plain", "\\sl240\\slmult1 x\\par", "P(a1 l0 r0 i0 t0 b0 h0/0 bg-)"},
        {"exact line height", "\\sl-300\\slmult0 x\\par", "P(a1 l0 r0 i0 t0 b0 h2/20 bg-)"},
        {"at least line height", "\\sl300\\slmult0 x\\par", "P(a1 l0 r0 i0 t0 b0 h3/20 bg-)"},
        {"\\pard resets", "\\qc\\li300\\pard x\\par", "P(a1 l0 r0 i0 t0 b0 h0/0 bg-)"},
        {"\\ql after \\qc", "\\qc\\ql x\\par", "P(a1 l0 r0 i0 t0 b0 h0/0 bg-)"},
        {"distributed is justified", "\\qd x\\par", "P(a8 l0 r0 i0 t0 b0 h0/0 bg-)"},
        {"\\lin and \\rin indents", "\\lin300\\rin150 x\\par", "P(a1 l20 r10 i0 t0 b0 h0/0 bg-)"},
        {"\\slmult without a parameter: at least", "\\sl360\\slmult x\\par",
         "P(a1 l0 r0 i0 t0 b0 h3/24 bg-)"},
    };
    // Only the part up to the first ')' is compared, which leaves out the text runs.
    for (const Case& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(rtf(c.body)).ok) << c.what;
        const QString block = describeBlock(doc.document()->begin());
        EXPECT_EQ(block.left(block.indexOf(')') + 1).toStdString(), c.expected.toStdString()) << c.what;
    }
}

TEST(RtfReader, TableWithBordersWidthsAndColours)
{
    // Each side of each first-row cell has a 30-twip border in colour 1. The second cell is shaded
    // with colour 2 and holds two paragraphs because of the \par inside it.
    const QByteArray body = "before\\par"
                            "\\trowd\\trgaph60\\trleft-60"
                            "\\clbrdrt\\brdrs\\brdrw30\\brdrcf1\\clbrdrl\\brdrs\\brdrw30\\brdrcf1"
                            "\\clbrdrb\\brdrs\\brdrw30\\brdrcf1\\clbrdrr\\brdrs\\brdrw30\\brdrcf1\\cellx615"
                            "\\clcbpat2\\clbrdrt\\brdrs\\brdrw30\\brdrcf1\\clbrdrl\\brdrs\\brdrw30\\brdrcf1"
                            "\\clbrdrb\\brdrs\\brdrw30\\brdrcf1\\clbrdrr\\brdrs\\brdrw30\\brdrcf1\\cellx1065"
                            "\\pard\\intbl \\'c3\\'fb\\cell\\pard\\intbl A\\par B\\cell\\row"
                            "\\trowd\\trgaph60\\trleft-60\\cellx615\\cellx1065"
                            "\\pard\\intbl c\\cell d\\cell\\row"
                            "\\pard after\\par";
    RichDocument doc;
    ASSERT_TRUE(doc.loadRtf(rtf(body)).ok);
    const QString description = describeFrame(doc.document()->rootFrame());
    // The 30-twip border reads as 2 pixels and \trgaph60 as padding 4. Column widths are \cellx
    // differences measured from \trleft: (615 - (-60)) / 15 = 45 and (1065 - 615) / 15 = 30.
    const QString expected = "P(a1 l0 r0 i0 t0 b0 h0/0 bg-)[before|宋体|12pt||fg-|bg-|v0]\n"
                             "T(2x2 border2 #ff0000 spacing0 padding4 widths 1:45 1:30)\n"
                             "C(0,0 bg-)\nP(a1 l0 r0 i0 t0 b0 h0/0 bg-)[名|宋体|12pt||fg-|bg-|v0]\n"
                             "C(0,1 bg#008000)\nP(a1 l0 r0 i0 t0 b0 h0/0 bg-)[A|宋体|12pt||fg-|bg-|v0]\n"
                             "P(a1 l0 r0 i0 t0 b0 h0/0 bg-)[B|宋体|12pt||fg-|bg-|v0]\n"
                             "C(1,0 bg-)\nP(a1 l0 r0 i0 t0 b0 h0/0 bg-)[c|宋体|12pt||fg-|bg-|v0]\n"
                             "C(1,1 bg-)\nP(a1 l0 r0 i0 t0 b0 h0/0 bg-)[d|宋体|12pt||fg-|bg-|v0]\n"
                             "P(a1 l0 r0 i0 t0 b0 h0/0 bg-)[after|宋体|12pt||fg-|bg-|v0]\n";
    EXPECT_EQ(description.toStdString(), expected.toStdString());
}

TEST(RtfReader, TableRowAndBorderWords)
{
    struct Case
    {
        const char* what;
        QByteArray rowWords;                      // between \\trowd and the one cell's \\cellx600
        int border, padding, spacing, leftMargin; // pixels
        Qt::Alignment alignment;
    };
    // Border widths: 30 twips gives 2, 45 gives 3 and 60 gives 4; a 5-twip hairline is raised to 1
    // pixel and 99999 stops at 64. Only cell border words produce a border: row borders, style
    // words before any side and paragraph border words after the cell's are ignored, and \brdrnone
    // or \brdrtbl clears the border.
    const Case cases[] = {
        {"no words: a plain table", "", 0, 0, 0, 0, Qt::AlignLeft},
        {"a double line is a border", "\\clbrdrb\\brdrdb\\brdrw45", 3, 0, 0, 0, Qt::AlignLeft},
        {"border width is clamped", "\\clbrdrl\\brdrs\\brdrw99999", 64, 0, 0, 0, Qt::AlignLeft},
        {"a hairline is one pixel", "\\clbrdrr\\brdrs\\brdrw5", 1, 0, 0, 0, Qt::AlignLeft},
        {"\\brdrnone removes the border", "\\clbrdrb\\brdrs\\brdrw45\\brdrnone", 0, 0, 0, 0, Qt::AlignLeft},
        {"row borders are not shown", "\\trbrdrb\\brdrs\\brdrw90", 0, 0, 0, 0, Qt::AlignLeft},
        {"a paragraph border word ends the cell's border", "\\clbrdrb\\brdrs\\brdrw30\\brdrb\\brdrw90", 2, 0,
         0, 0, Qt::AlignLeft},
        {"a thick line is a border", "\\clbrdrb\\brdrth\\brdrw45", 3, 0, 0, 0, Qt::AlignLeft},
        {"a thick-thin line is a border", "\\clbrdrt\\brdrtnthsg\\brdrw60", 4, 0, 0, 0, Qt::AlignLeft},
        {"\\brdrtbl: no border on that side", "\\clbrdrb\\brdrs\\brdrw45\\brdrtbl", 0, 0, 0, 0,
         Qt::AlignLeft},
        {"a paragraph's top border is not shown", "\\clbrdrb\\brdrs\\brdrw30\\brdrt\\brdrw90", 2, 0, 0, 0,
         Qt::AlignLeft},
        {"style words before any side are not shown", "\\brdrs\\brdrw90", 0, 0, 0, 0, Qt::AlignLeft},
        {"padding: the largest side", "\\clpadl90\\clpadr45", 0, 6, 0, 0, Qt::AlignLeft},
        {"row padding", "\\trpaddt150\\trpaddft3", 0, 10, 0, 0, Qt::AlignLeft},
        {"gap when larger than the padding", "\\trgaph150\\clpadl90", 0, 10, 0, 10, Qt::AlignLeft},
        {"cell spacing", "\\trspdl60", 0, 0, 4, 0, Qt::AlignLeft},
        {"left edge", "\\trleft300", 0, 0, 0, 20, Qt::AlignLeft},
        {"centred row", "\\trqc", 0, 0, 0, 0, Qt::AlignHCenter},
        {"right-aligned row", "\\trqr", 0, 0, 0, 0, Qt::AlignRight},
    };
    // The largest padding side counts (90 gives 6, beating 45's 3), and \trgaph is used when it is
    // larger (150 gives 10 over 6). In these cases the left margin is (\trleft + \trgaph) / 15: 0
    // + 150 gives 10 and 300 + 0 gives 20.
    for (const Case& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(rtf("\\trowd" + c.rowWords + "\\cellx600\\pard\\intbl a\\cell\\row")).ok)
            << c.what;
        QTextTable* table = nullptr;
        for (auto it = doc.document()->rootFrame()->begin(); !it.atEnd() && !table; ++it)
            table = qobject_cast<QTextTable*>(it.currentFrame());
        ASSERT_NE(table, nullptr) << c.what;
        const QTextTableFormat format = table->format();
        EXPECT_EQ(format.border(), c.border) << c.what;
        EXPECT_EQ(format.cellPadding(), c.padding) << c.what;
        EXPECT_EQ(format.cellSpacing(), c.spacing) << c.what;
        // A cell spacing of 0 collapses the borders; any spacing keeps them separate.
        EXPECT_EQ(format.borderCollapse(), c.spacing == 0) << c.what;
        EXPECT_EQ(format.leftMargin(), c.leftMargin) << c.what;
        EXPECT_EQ(format.alignment() & Qt::AlignHorizontal_Mask, c.alignment) << c.what;
    }
}

TEST(RtfReader, TablesFromUnfinishedOrOddInput)
{
    struct Case
    {
        const char* what;
        QByteArray body;
        int rows, columns;
        QString text;
    };
    // The main checks are the table's rows and columns; the text check only looks for the expected
    // text's first character. An unclosed row still becomes a row, cells without \intbl still join
    // the table, extra cells add columns and a merged pair still counts two columns.
    const Case cases[] = {
        {"row never closed", "\\trowd\\cellx500\\cellx1000\\intbl a\\cell b\\cell", 1, 2, "a\nb\n"},
        {"cells without \\intbl", "\\trowd\\cellx500 a\\cell\\row", 1, 1, "a\n"},
        {"more cells than \\cellx", "\\trowd\\cellx500\\intbl a\\cell b\\cell c\\cell\\row", 1, 3,
         "a\nb\nc\n"},
        {"horizontally merged cells", "\\trowd\\clmgf\\cellx500\\clmrg\\cellx1000\\intbl a\\cell\\cell\\row",
         1, 2, "a\n"},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(rtf(c.body)).ok) << c.what;
        QTextTable* table = nullptr;
        // The loop keeps the last table found, so the checks read the final table in the root
        // frame.
        for (auto it = doc.document()->rootFrame()->begin(); !it.atEnd(); ++it) {
            if (auto* t = qobject_cast<QTextTable*>(it.currentFrame()))
                table = t;
        }
        ASSERT_NE(table, nullptr) << c.what;
        EXPECT_EQ(table->rows(), c.rows) << c.what;
        EXPECT_EQ(table->columns(), c.columns) << c.what;
        EXPECT_TRUE(doc.document()->toPlainText().contains(c.text.left(1))) << c.what;
    }
}

TEST(RtfReader, Pictures)
{
    const QImage picture = testPicture(6, 4);
    const QString expected = imageDigest(picture);
    // A BMP file without its 14-byte file header is the bare bitmap data passed to \dibitmap and
    // placed inside the metafile.
    QByteArray dib = encodePicture(picture, "BMP").mid(14); // a BMP file without its file header
    QByteArray wmf(18, '\0');
    qToLittleEndian<quint16>(9, wmf.data() + 2); // header size in words
    // The metafile record has a four-byte size, a two-byte function number at offset 4 and 22 zero
    // parameter bytes, followed by the bitmap.
    QByteArray record(6 + 22, '\0');
    qToLittleEndian<quint16>(0x0F43, record.data() + 4);
    record += dib;
    // The record's size counts 16-bit words, so the record is padded to an even length before that
    // size is written.
    if (record.size() % 2)
        record += '\0';
    qToLittleEndian<quint32>(static_cast<quint32>(record.size() / 2), record.data());
    wmf += record + QByteArray::fromHex("030000000000");

    struct Case
    {
        const char* what;
        QByteArray pict;
        QString size; // the image format's width x height (0 when natural)
    };
    // A goal size equal to the natural size leaves the format's size at 0: 90 x 60 twips is 6 x 4
    // pixels. \picwgoal180\pichgoal120 gives 12 x 8, and 50% scaling of 6 x 4 gives 3 x 2. Inside
    // \shppict the PNG is used and the \nonshppict alternative is skipped, and \bin takes its
    // count of raw bytes instead of hex.
    const Case cases[] = {
        {"PNG",
         "{\\pict\\pngblip\\picw6\\pich4\\picwgoal90\\pichgoal60 " + encodePicture(picture, "PNG").toHex() +
             "}",
         "0x0"},
        {"PNG in Word's shppict, metafile alternative skipped",
         "{\\*\\shppict{\\pict\\pngblip " + encodePicture(picture, "PNG").toHex() +
             "}}{\\nonshppict{\\pict\\wmetafile8 0102}}",
         "0x0"},
        {"PNG as \\bin data",
         "{\\pict\\pngblip\\bin" + QByteArray::number(encodePicture(picture, "PNG").size()) + " " +
             encodePicture(picture, "PNG") + "}",
         "0x0"},
        {"DIB", "{\\pict\\dibitmap0\\picw6\\pich4 " + dib.toHex() + "}", "0x0"},
        {"bitmap in a WordPad metafile", "{\\pict\\wmetafile8\\picw6\\pich4 " + wmf.toHex() + "}", "0x0"},
        {"scaled by goal size",
         "{\\pict\\pngblip\\picwgoal180\\pichgoal120 " + encodePicture(picture, "PNG").toHex() + "}", "12x8"},
        {"scaled by percentage",
         "{\\pict\\pngblip\\picscalex50\\picscaley50 " + encodePicture(picture, "PNG").toHex() + "}", "3x2"},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(rtf(c.pict)).ok) << c.what;
        const QTextFragment f = firstFragment(doc.document());
        ASSERT_TRUE(f.charFormat().isImageFormat()) << c.what;
        const QTextImageFormat image = f.charFormat().toImageFormat();
        // For every encoding, the decoded resource must match the test picture.
        EXPECT_EQ(imageDigest(resourceImage(doc.document(), image.name())), expected) << c.what;
        EXPECT_EQ(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()), c.size) << c.what;
    }
}

TEST(RtfReader, HostileInputFailsCleanly)
{
    const QByteArray png = encodePicture(testPicture(), "PNG");
    struct Case
    {
        const char* what;
        QByteArray data;
        bool ok;
    };
    // Of these cases only non-RTF text, empty input and nesting past kMaxRtfDepth fail. The
    // allowed case nests kMaxRtfDepth - 2 groups inside the \rtf1 group, a depth of kMaxRtfDepth -
    // 1. The last case builds 200 \cellx10 words by replacing runs of nine x, and 200 \intbl\cell
    // words from runs of seven y.
    const Case cases[] = {
        {"not RTF", "Hello, this is text", false},
        {"empty", "", false},
        {"deep nesting", "{\\rtf1 a" + QByteArray(100000, '{') + "b", false},
        {"nesting just allowed",
         "{\\rtf1 a" + QByteArray(kMaxRtfDepth - 2, '{') + "b" + QByteArray(kMaxRtfDepth - 2, '}') + "}",
         true},
        {"huge \\bin count", "{\\rtf1 {\\pict\\pngblip\\bin2147483647 abc}}", true},
        {"negative \\bin count", "{\\rtf1 x\\bin-5 y}", true},
        {"truncated hex escape", "{\\rtf1 abc\\'4", true},
        {"truncated picture hex", "{\\rtf1 {\\pict\\pngblip " + png.toHex().left(101), true},
        {"absurd picture goal size",
         "{\\rtf1 {\\pict\\pngblip\\picwgoal2000000000\\pichgoal-5 " + png.toHex() + "}}", true},
        {"picture claiming a huge DIB",
         "{\\rtf1 {\\pict\\dibitmap0 28000000ffffff7fffffff7f010018000000000000}}", true},
        {"unbalanced closing braces", "{\\rtf1 a}}}}b", true},
        {"huge parameters", "{\\rtf1 \\fs999999999999999999\\li-99999999999 \\cf99999999999 x}", true},
        {"\\u at the very end", "{\\rtf1 \\u", true},
        {"lone backslash at the end", "{\\rtf1 \\", true},
        {"many cells in one row",
         "{\\rtf1 \\trowd" + QByteArray(200 * 9, 'x').replace("xxxxxxxxx", "\\cellx10 ") +
             QByteArray(200 * 7, 'y').replace("yyyyyyy", "\\intbl\\cell ") + "\\row}",
         true},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        doc.setLayoutWidth(64);
        const Status status = doc.loadRtf(c.data);
        EXPECT_EQ(status.ok, c.ok) << c.what;
        if (!status.ok) {
            EXPECT_EQ(status.message, QStringLiteral("错误")) << c.what;
            EXPECT_EQ(status.caption, QStringLiteral("文件读错误。")) << c.what;
        }
        // Whether the load succeeded or failed, the document must still render; rendering is
        // capped at 4096 rows.
        const QImage image = doc.render(doc.documentWidth(), std::min(doc.documentHeight(), 4096));
        EXPECT_FALSE(image.isNull()) << c.what;
        EXPECT_LE(doc.documentWidth(), 4 * kMaxPictureSide) << c.what;
    }
    RichDocument deep;
    deep.loadRtf("{\\rtf1 kept" + QByteArray(100000, '{') + "lost");
    EXPECT_EQ(deep.document()->toPlainText(), QStringLiteral("kept")) << "what came before the nesting stays";
}

TEST(RtfReader, LibreOfficeDocumentOpensWithItsFormats)
{
    // The full test document, written as RTF by us, opened in LibreOffice
    // Writer and saved from there as RTF: its own dialect (associated
    // double-byte fonts, \\clpad cell padding, {\\*\\shppict} pictures).
    QFile file(QStringLiteral(DOTSIGN_TEST_DATA "/rich/libreoffice-full.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    RichDocument doc;
    ASSERT_TRUE(doc.loadRtf(file.readAll()).ok);
    RichDocument original;
    buildFullDocument(original.document());
    // LibreOffice gives Chinese text its own default Asian face (here the
    // installed WenQuanYi) and splits runs by script, and RTF has no place for
    // our top margin; fonts aside, everything reads back as it was made.
    auto withoutFaces = [](QString description) {
        // Drops the face from each run, so "[a|F|12pt|..." becomes "[a||12pt|...".
        description.replace(QRegularExpression(QStringLiteral("\\[([^|\\]]*)\\|[^|]*\\|")),
                            QStringLiteral("[\\1||"));
        // Neighbouring runs that now look alike become one.
        const QRegularExpression split(QStringLiteral("\\[([^|\\]]*)(\\|[^\\]]*)\\]\\[([^|\\]]*)\\2\\]"));
        while (description.contains(split))
            description.replace(split, QStringLiteral("[\\1\\3\\2]"));
        // A top margin of 0 is rewritten as unset in both descriptions, so a margin of 0 and an
        // unset margin compare equal.
        return description.replace(QStringLiteral("top0 "), QStringLiteral("top- ")).toStdString();
    };
    const QString expected = describeDocument(original.document());
    const QString actual = describeDocument(doc.document());
    EXPECT_EQ(withoutFaces(actual), withoutFaces(expected));
}

TEST(RtfReader, WordPadDocument)
{
    // As WordPad writes a Chinese document: GBK bytes under a charset 134
    // font, its generator destination, paragraph spacing after each line.
    const QByteArray wordpad = "{\\rtf1\\ansi\\ansicpg936\\deff0\\nouicompat\\deflang1033\\deflangfe2052"
                               "{\\fonttbl{\\f0\\fnil\\fprq2\\fcharset134 "
                               "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset0 Calibri;}}\r\n"
                               "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green176\\blue80;}\r\n"
                               "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                               "\\pard\\sa200\\sl276\\slmult1\\cf1\\f0\\fs32\\lang2052\\'bb\\'b6\\'d3\\'"
                               "ad\\cf2\\f1\\fs22\\lang9 OK\\par\r\n}\r\n";
    RichDocument doc;
    ASSERT_TRUE(doc.loadRtf(wordpad).ok);
    // \sa200 is 200 / 15 = 13.3, giving 13 pixels, and \sl276\slmult1 is 276 / 240 = 115%. \fs32
    // and \fs22 are 16 and 11 pt, and colour 2 is 0,176,80, or #00b050. The \r\n breaks and the
    // \generator group add no text.
    EXPECT_EQ(describeBlock(doc.document()->begin()).toStdString(),
              "P(a1 l0 r0 i0 t0 b13 h1/115 "
              "bg-)[欢迎|宋体|16pt||fg#ff0000|bg-|v0][OK|Calibri|11pt||fg#00b050|bg-|v0]\n");
}
