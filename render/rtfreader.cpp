/*
 * Turns RTF bytes into a QTextDocument. RtfReader::read pulls tokens from RtfTokenizer and hands
 * each one to a handler chosen by the token's kind. Each '{' pushes a copy of the enclosing
 * GroupState, so character, paragraph and destination settings fall back when the group closes.
 * Plain text collects as undecoded code-page bytes in m_pending. Those bytes are decoded and
 * passed to RtfBuilder whenever a group opens or closes, a formatting word arrives or a paragraph
 * ends. Font-table, colour-table, picture and document-property groups feed their own members
 * instead of the builder.
 */
#include "render/rtfreader.h"

#include "project/gbk.h"
#include "render/richdocument.h"
#include "render/richdocumentsafety.h"
#include "render/rtfbuilder.h"
#include "render/rtfcodepage.h"
#include "render/rtfcontrolwords.h"
#include "render/rtfpicture.h"
#include "render/rtftokenizer.h"

#include <QCoreApplication>
#include <QHash>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <vector>

namespace dotsign {

namespace {

// Cap on one picture's decoded bytes. Hex digits past it mark the picture too big, so
// finishPicture drops it; a \bin run that would pass it is not appended.
constexpr qsizetype kMaxPictureBytes = 32 * 1024 * 1024;

// Where the current group's text and words go: document text, nowhere, one of the two tables, the
// picture being collected, or this program's document properties.
enum class Dest { Normal, Skip, FontTable, ColourTable, Picture, DocumentProps };

// One entry per open group; openGroup copies the enclosing entry, so closing a group restores the
// formatting that held before it.
struct GroupState
{
    Dest dest = Dest::Normal;
    RtfCharState chars;
    RtfParaState para;
    int unicodeSkip = 1;  // \uc
    bool starred = false; // "\*" seen: an unknown destination here is skipped
    bool fresh = true;    // nothing but "\*" read in this group yet
};

struct FontEntry
{
    QString name;
    int codepage = 0; // 0: the document's code page
};

// Holds the parse state that spans tokens: the group stack, undecoded text, the font and colour
// tables and the picture under construction.
class RtfReader
{
public:
    explicit RtfReader(QTextDocument* doc) : m_doc(doc), m_builder(doc) {}
    Status read(const QByteArray& data);

private:
    GroupState& state() { return m_stack.back(); }
    bool openGroup();
    void closeGroup();
    void text(QByteArrayView bytes);
    void hexByte(uchar byte);
    void word(const RtfToken& token);
    void symbol(char c);
    bool destination(QByteArrayView name);
    void fontTableWord(QByteArrayView name, int param);
    void colourTableWord(QByteArrayView name, int param);
    void documentWord(QByteArrayView name, int param);
    void bodyWord(const RtfToken& token);
    void endRow();
    void unicodeChar(int value);
    void addChars(const QString& chars);
    void flushText();
    void endParagraph();
    void finishFont();
    void finishPicture();
    void finish();
    QString decode(const QByteArray& bytes, int codepage);
    int currentCodepage();
    QColor colour(int index) const;
    QTextCharFormat charFormat();
    QTextBlockFormat blockFormat();

    QTextDocument* m_doc;
    RtfBuilder m_builder;
    std::vector<GroupState> m_stack;
    // Flushed before any change of font or group, because it is decoded with the code page of the
    // font in force when flushText runs.
    QByteArray m_pending; // code-page bytes not yet decoded
    int m_skip = 0;       // fallback characters of a \u still to skip
    RtfDocumentDefaults m_defaults;
    // Keyed by the \f number; a font group that repeats a number replaces the earlier entry.
    QHash<int, FontEntry> m_fonts;
    int m_fontIndex = 0;
    // Raw bytes of the font name being read, decoded in finishFont once ';' or the group's end
    // closes it.
    QByteArray m_fontName;
    // Colour-table entries in order; an invalid QColor stands for an automatic entry.
    std::vector<QColor> m_colours;
    // -1 means the component was not given for the entry being read.
    int m_red = -1, m_green = -1, m_blue = -1;
    RtfTextDecoder m_decoder;
    RtfTableState m_table;
    RtfPicture m_picture;
    bool m_pictureTooBig = false;
    // High nibble of a hex pair in picture data still waiting for its low nibble; -1 when none is
    // waiting.
    int m_hexHigh = -1;
    // Shared by every picture of the document and passed to decodeRtfPicture for each one.
    qint64 m_pixelBudget = kDocumentPixelBudget;
    int m_topMargin = 0;
    // Colour-table index from \dsbackground; -1 or any index without a valid colour gives a black
    // background in finish.
    int m_backgroundIndex = -1;
    // Set when a group would pass kMaxRtfDepth; it stops the token loop and makes read report a
    // partial read.
    bool m_tooDeep = false;
};

Status RtfReader::read(const QByteArray& data)
{
    RtfTokenizer tokenizer(data);
    RtfToken token = tokenizer.next();
    // The data must start with '{' followed by the word rtf; anything else is rejected before any
    // state is built.
    if (token.kind != RtfToken::GroupStart || tokenizer.next().name != "rtf")
        return Status::failure(QCoreApplication::translate("Document", "不是RTF文件。"));
    // The document's own '{' becomes the base group; its closing '}' empties the stack and ends
    // the loop.
    m_stack.push_back(GroupState{});
    while (!m_tooDeep && !m_stack.empty()) {
        token = tokenizer.next();
        switch (token.kind) {
        case RtfToken::End:
            finish();
            return Status::success();
        case RtfToken::GroupStart:
            if (!openGroup())
                m_tooDeep = true;
            break;
        case RtfToken::GroupEnd:
            closeGroup();
            break;
        case RtfToken::Word:
            word(token);
            break;
        case RtfToken::Symbol:
            symbol(token.symbol);
            break;
        case RtfToken::HexByte:
            hexByte(token.byte);
            break;
        case RtfToken::Text:
            text(token.data);
            break;
        case RtfToken::Binary:
            // Binary data counts only inside a picture group.
            if (state().dest == Dest::Picture &&
                m_picture.data.size() + token.data.size() <= kMaxPictureBytes)
                m_picture.data.append(token.data);
            break;
        }
    }
    // Leaves at most the outermost group's state so finish can still call state(); if the final
    // '}' emptied the stack, a default state is pushed instead.
    m_stack.resize(std::min<size_t>(m_stack.size(), 1));
    if (m_stack.empty())
        m_stack.push_back(GroupState{});
    finish();
    if (m_tooDeep)
        return Status::failure(
            QCoreApplication::translate("Document", "RTF文件的嵌套层次太深，只读出了其中的一部分。"));
    return Status::success();
}

bool RtfReader::openGroup()
{
    flushText();
    m_skip = 0;
    if (m_stack.size() >= kMaxRtfDepth)
        return false;
    // The inner group inherits destination and formatting; only starred and fresh start over.
    GroupState inner = state();
    inner.starred = false;
    inner.fresh = true;
    m_stack.push_back(inner);
    return true;
}

void RtfReader::closeGroup()
{
    // Flushes while the inner group's state still applies, so the text keeps its own formatting.
    flushText();
    m_skip = 0;
    const Dest dest = state().dest;
    // A font entry whose group ends without ';' still gets its name.
    if (dest == Dest::FontTable && m_stack.size() > 1 && !m_fontName.isEmpty())
        finishFont();
    m_stack.pop_back();
    // A picture is finished only on leaving its outermost picture group. Nested groups inside
    // \pict inherit Dest::Picture, so closing one of them returns to a picture group and finishes
    // nothing.
    if (dest == Dest::Picture && !m_stack.empty() && state().dest != Dest::Picture)
        finishPicture();
}

void RtfReader::text(QByteArrayView bytes)
{
    GroupState& group = state();
    group.fresh = false;
    // Text in a group still marked starred means it is an optional destination nobody claimed, so
    // the whole group is skipped from here on.
    if (group.starred && group.dest != Dest::Skip)
        group.dest = Dest::Skip;
    switch (group.dest) {
    case Dest::Normal:
        for (const char c : bytes) {
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            if (c == '\t') {
                flushText();
                addChars(QStringLiteral("\t"));
            } else if (static_cast<uchar>(c) >= 0x20) {
                m_pending.append(c);
            }
        }
        break;
    case Dest::FontTable:
        for (const char c : bytes) {
            // Each ';' closes the name of the current \f entry.
            if (c == ';')
                finishFont();
            else
                m_fontName.append(c);
        }
        break;
    case Dest::ColourTable:
        // Each ';' appends one entry. In "{\colortbl;\red255\green0\blue0;}" index 0 is automatic
        // and index 1 is red; a component missing beside given ones clamps from -1 to 0.
        for (const char c : bytes) {
            if (c != ';')
                continue;
            const bool automatic = m_red < 0 && m_green < 0 && m_blue < 0;
            m_colours.push_back(automatic ? QColor()
                                          : QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255),
                                                   std::clamp(m_blue, 0, 255)));
            m_red = m_green = m_blue = -1;
        }
        break;
    case Dest::Picture:
        // Hex digits pair up into bytes, and anything else, such as line breaks, is ignored: "4"
        // then "f" adds 0x4F.
        for (const char c : bytes) {
            const int value = QChar::fromLatin1(c).isDigit() ? c - '0'
                              : (c >= 'a' && c <= 'f')       ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')       ? c - 'A' + 10
                                                             : -1;
            if (value < 0)
                continue;
            if (m_hexHigh < 0) {
                m_hexHigh = value;
                continue;
            }
            if (m_picture.data.size() < kMaxPictureBytes)
                m_picture.data.append(static_cast<char>(m_hexHigh * 16 + value));
            else
                m_pictureTooBig = true;
            m_hexHigh = -1;
        }
        break;
    case Dest::Skip:
    case Dest::DocumentProps:
        break;
    }
}

void RtfReader::hexByte(uchar byte)
{
    GroupState& group = state();
    group.fresh = false;
    // \'hh in a font name joins the raw name bytes, decoded later with the font's code page.
    if (group.dest == Dest::FontTable) {
        m_fontName.append(static_cast<char>(byte));
        return;
    }
    if (group.dest != Dest::Normal)
        return;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    // Queued rather than decoded here, so two \'hh bytes forming one double-byte character decode
    // together.
    m_pending.append(static_cast<char>(byte));
}

void RtfReader::word(const RtfToken& token)
{
    const QByteArrayView name = token.name;
    const int param = token.param;
    GroupState& group = state();
    const bool fresh = group.fresh;
    group.fresh = false;
    if (group.dest == Dest::Skip)
        return;
    if (name == "bin")
        return; // \bin without a count: nothing follows
    if (m_skip > 0 && group.dest == Dest::Normal) {
        --m_skip; // a control word stands for one fallback character of a \u
        return;
    }
    if (fresh && destination(name))
        return;
    if (group.starred) {
        group.dest = Dest::Skip; // an optional destination we do not know
        return;
    }
    switch (group.dest) {
    case Dest::FontTable:
        fontTableWord(name, param);
        return;
    case Dest::ColourTable:
        colourTableWord(name, param);
        return;
    case Dest::Picture:
        setRtfPictureWord(name, param, &m_picture);
        return;
    case Dest::DocumentProps:
        documentWord(name, param);
        return;
    default:
        break;
    }
    // Text read so far keeps the formatting in force before this word.
    flushText();
    bodyWord(token);
}

void RtfReader::symbol(char c)
{
    GroupState& group = state();
    const bool fresh = group.fresh;
    group.fresh = false;
    // "\*" counts only as a group's first item; it leaves the group fresh so the next word can
    // still name a destination.
    if (c == '*' && fresh) {
        group.starred = true;
        group.fresh = true;
        return;
    }
    // Escaped \, { and } are literal characters of a font name.
    if (group.dest == Dest::FontTable && (c == '\\' || c == '{' || c == '}')) {
        m_fontName.append(c);
        return;
    }
    if (group.dest != Dest::Normal)
        return;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // Escaped braces and backslash are ASCII, so they can join the code-page bytes.
        m_pending.append(c);
        break;
    case '~':
        flushText();
        addChars(QString(QChar(0x00A0)));
        break;
    case '_':
        flushText();
        addChars(QString(QChar(0x2011)));
        break;
    // A backslash before a newline ends the paragraph, like \par.
    case '\n':
        endParagraph();
        break;
    default:
        break; // "\-" optional hyphens, "\:" index marks and the like show nothing
    }
}

// Destination words open a group that is not ordinary text.
bool RtfReader::destination(QByteArrayView name)
{
    GroupState& group = state();
    if (name == "fonttbl") {
        group.dest = Dest::FontTable;
    } else if (name == "colortbl") {
        group.dest = Dest::ColourTable;
        m_red = m_green = m_blue = -1;
    } else if (name == "pict") {
        // Pictures are read only from document text; a \pict inside a table or another picture is
        // skipped.
        if (group.dest != Dest::Normal) {
            group.dest = Dest::Skip;
            return true;
        }
        group.dest = Dest::Picture;
        m_picture = RtfPicture{};
        m_pictureTooBig = false;
        m_hexHigh = -1;
    } else if (name == "shppict" || name == "fldrslt") {
        group.starred = false;
    } else if (name == "dotsigndocument") {
        group.dest = Dest::DocumentProps;
        group.starred = false;
    } else if (isSkippedRtfDestination(name)) {
        group.dest = Dest::Skip;
    } else {
        // Not a destination: word() then treats it as an ordinary word, or skips the group if it
        // is starred.
        return false;
    }
    return true;
}

void RtfReader::fontTableWord(QByteArrayView name, int param)
{
    if (name == "f") {
        // A new \f ends a previous name that had no ';'. The entry is reset, so a repeated number
        // starts afresh.
        if (!m_fontName.isEmpty())
            finishFont();
        m_fontIndex = param;
        m_fonts[param] = FontEntry{};
    } else if (name == "fcharset") {
        // \fcharset and \cpg both set the code page; whichever comes later wins.
        m_fonts[m_fontIndex].codepage = rtfCodepageForCharset(param);
    } else if (name == "cpg") {
        m_fonts[m_fontIndex].codepage = param;
    }
}

void RtfReader::finishFont()
{
    FontEntry& entry = m_fonts[m_fontIndex];
    // Code page 0 falls back to the document's ANSI code page; trimming drops the spaces around
    // the name.
    entry.name = decode(m_fontName, entry.codepage ? entry.codepage : m_defaults.ansiCodepage).trimmed();
    m_fontName.clear();
}

void RtfReader::colourTableWord(QByteArrayView name, int param)
{
    if (name == "red")
        m_red = param;
    else if (name == "green")
        m_green = param;
    else if (name == "blue")
        m_blue = param;
}

void RtfReader::documentWord(QByteArrayView name, int param)
{
    if (name == "dstopmargin")
        m_topMargin = std::clamp(param, kMinTopMargin, kMaxTopMargin);
    else if (name == "dsbackground")
        m_backgroundIndex = param;
}

void RtfReader::finishPicture()
{
    // Oversized, empty or undecodable pictures leave nothing in the document.
    if (m_pictureTooBig || m_picture.data.isEmpty())
        return;
    const QImage image = decodeRtfPicture(m_picture, &m_pixelBudget);
    if (image.isNull())
        return;
    // Pending text goes first so the picture lands after it. The picture takes the character
    // format of the group the picture group was closed into.
    flushText();
    m_builder.addPicture(image, rtfPictureDisplaySize(m_picture, image.size()), charFormat());
    m_picture = RtfPicture{};
}

void RtfReader::bodyWord(const RtfToken& token)
{
    const RtfBodyWord* word = findRtfBodyWord(token.name);
    // Words missing from the table are ignored.
    if (!word)
        return;
    if (word->set) {
        GroupState& group = state();
        RtfWordTarget target{group.chars, group.para, group.unicodeSkip, m_table, m_defaults, m_colours};
        word->set(target, RtfWordParam{token.hasParam, token.param});
    }
    switch (word->action) {
    case RtfWordAction::None:
        break;
    case RtfWordAction::EndParagraph:
        endParagraph();
        break;
    case RtfWordAction::EndCell:
        m_builder.endCell(blockFormat(), charFormat());
        break;
    case RtfWordAction::EndRow:
        endRow();
        break;
    case RtfWordAction::UnicodeChar:
        if (token.hasParam)
            unicodeChar(token.param);
        break;
    case RtfWordAction::Character:
        addChars(QString(QChar(word->character)));
        break;
    }
}

void RtfReader::endRow()
{
    // Content after the last \cell is closed as a cell before the row ends.
    if (m_builder.hasPendingContent())
        m_builder.endCell(blockFormat(), charFormat());
    m_builder.endRow(m_table.row);
}

void RtfReader::unicodeChar(int value)
{
    if (state().dest != Dest::Normal)
        return;
    addChars(QString(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value))));
    m_skip = state().unicodeSkip;
}

// Callers flush m_pending first, so these characters come after the text before them.
void RtfReader::addChars(const QString& chars)
{
    if (state().dest == Dest::Normal)
        m_builder.addText(chars, charFormat());
}

void RtfReader::flushText()
{
    if (m_pending.isEmpty())
        return;
    const QString text = decode(m_pending, currentCodepage());
    m_pending.clear();
    m_builder.addText(text, charFormat());
}

void RtfReader::endParagraph()
{
    // The builder is told whether the paragraph belongs to a table cell.
    flushText();
    m_builder.endParagraph(blockFormat(), charFormat(), state().para.inTable);
}

void RtfReader::finish()
{
    flushText();
    // Trailing content without a closing \par becomes the last paragraph.
    if (m_builder.hasPendingContent())
        m_builder.endParagraph(blockFormat(), charFormat(), state().para.inTable);
    m_builder.finish();
    QTextFrameFormat frame = m_doc->rootFrame()->frameFormat();
    const QColor background = colour(m_backgroundIndex);
    frame.setBackground(background.isValid() ? background : QColor(Qt::black));
    m_doc->rootFrame()->setFrameFormat(frame);
    setDocumentTopMargin(m_doc, m_topMargin);
}

int RtfReader::currentCodepage()
{
    // The group's font, or the \deff default when none is set. A font declared with \cpg936
    // decodes as 936; a font with no code page uses the ANSI code page.
    const int font = state().chars.font >= 0 ? state().chars.font : m_defaults.defaultFont;
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codepage != 0)
        return it->codepage;
    return m_defaults.ansiCodepage;
}

QString RtfReader::decode(const QByteArray& bytes, int codepage)
{
    return m_decoder.decode(bytes, codepage);
}

QColor RtfReader::colour(int index) const
{
    return rtfColour(m_colours, index);
}

QTextCharFormat RtfReader::charFormat()
{
    RtfCharState c = state().chars;
    // In a double-byte run, the double-byte font, size, bold and italic override the ordinary ones
    // when they are set.
    if (c.doubleByte) {
        c.font = c.dbFont >= 0 ? c.dbFont : c.font;
        c.halfPoints = c.dbHalfPoints > 0 ? c.dbHalfPoints : c.halfPoints;
        c.bold = c.dbBold >= 0 ? c.dbBold != 0 : c.bold;
        c.italic = c.dbItalic >= 0 ? c.dbItalic != 0 : c.italic;
    }
    QTextCharFormat format;
    const auto font = m_fonts.constFind(c.font >= 0 ? c.font : m_defaults.defaultFont);
    if (font != m_fonts.constEnd() && !font->name.isEmpty())
        format.setFontFamilies(QStringList{font->name});
    // Half-points: \fs24 gives 12 points.
    format.setFontPointSize(c.halfPoints / 2.0);
    if (c.bold)
        format.setFontWeight(QFont::Bold);
    if (c.italic)
        format.setFontItalic(true);
    if (c.underline)
        format.setFontUnderline(true);
    if (c.strike)
        format.setFontStrikeOut(true);
    if (const QColor fg = colour(c.foreground); fg.isValid())
        format.setForeground(fg);
    if (const QColor bg = colour(c.background); bg.isValid())
        format.setBackground(bg);
    // 1 is superscript; any other non-zero value is subscript.
    if (c.vertical != 0)
        format.setVerticalAlignment(c.vertical == 1 ? QTextCharFormat::AlignSuperScript
                                                    : QTextCharFormat::AlignSubScript);
    return format;
}

QTextBlockFormat RtfReader::blockFormat()
{
    const RtfParaState& p = state().para;
    QTextBlockFormat format;
    // Only values that differ from a default block are set; lengths are twips turned into pixels.
    if (p.alignment != Qt::AlignLeft)
        format.setAlignment(p.alignment);
    if (p.left != 0)
        format.setLeftMargin(p.left / kTwipsPerPixel);
    if (p.right != 0)
        format.setRightMargin(p.right / kTwipsPerPixel);
    if (p.first != 0)
        format.setTextIndent(p.first / kTwipsPerPixel);
    if (p.before != 0)
        format.setTopMargin(p.before / kTwipsPerPixel);
    if (p.after != 0)
        format.setBottomMargin(p.after / kTwipsPerPixel);
    // With \slmult1, \sl360 gives 360 * 100 / 240 = 150 % proportional height, and 240 (single
    // spacing) sets nothing. Without it, a positive \sl is a minimum height and a negative one a
    // fixed height of its absolute value.
    if (p.lineMultiple && p.lineSpacing > 0 && p.lineSpacing != 240)
        format.setLineHeight(std::clamp(p.lineSpacing * 100 / 240, 1, 1000),
                             QTextBlockFormat::ProportionalHeight);
    else if (!p.lineMultiple && p.lineSpacing > 0)
        format.setLineHeight(p.lineSpacing / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (!p.lineMultiple && p.lineSpacing < 0)
        format.setLineHeight(-(p.lineSpacing / kTwipsPerPixel), QTextBlockFormat::FixedHeight);
    return format;
}

} // namespace

// Builds into a scratch document and hands it to doc whatever the status, so a partly read file
// still shows what was read.
Status readRtf(const QByteArray& data, QTextDocument* doc)
{
    SealedTextDocument scratch;
    RtfReader reader(&scratch);
    const Status status = reader.read(data);
    adoptDocument(&scratch, doc);
    return status;
}

} // namespace dotsign
