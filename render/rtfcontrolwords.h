#pragma once
// The control words of an RTF document's body, as a table looked up once per
// word. Most words only set one field of the character, paragraph, table or
// document state; their entry names the field and how the word's parameter is
// read (\b switches on and \b0 off, \fs without a size is the default size,
// \li is taken as it is). The few words that do more (end a paragraph, a cell
// or a row, stand for a character) name an action that the reader carries
// out. Words inside a picture have a table of their own; the font table, the
// colour table and skipped destinations are the reader's.

#include "render/rtfbuilder.h"
#include "render/rtfpicture.h"

#include <QByteArrayView>
#include <QColor>
#include <string_view>
#include <vector>

namespace dotsign {

constexpr int kTwipsPerPixel = 15;

struct RtfCharState
{
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int foreground = 0, background = 0;
    int vertical = 0; // 1 superscript, 2 subscript
    // Double-byte (CJK) text after \dbch takes the associated properties
    // (\af, \afs, \ab, \ai) given after \dbch; LibreOffice writes its
    // Chinese runs' font, size and weight only there. -1: not given.
    bool doubleByte = false;
    bool assocForDoubleByte = false;
    int dbFont = -1, dbHalfPoints = -1, dbBold = -1, dbItalic = -1;
};

struct RtfParaState
{
    Qt::Alignment alignment = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool inTable = false;
};

// The table row described since \trowd, the cell described since the last
// \cellx, and which border the \brdr words describe.
struct RtfTableState
{
    static constexpr int kNotShown = -1;

    RtfRowProps row;
    RtfCellProps cell;
    int borderSide = kNotShown; // a side of `cell`, or a row or paragraph border
    RtfBorder notShown;         // what the \brdr words of row and paragraph borders set

    RtfBorder& border() { return borderSide == kNotShown ? notShown : cell.borders[borderSide]; }
};

// What the document's header says about the whole text.
struct RtfDocumentDefaults
{
    int ansiCodepage = 1252;
    int defaultFont = -1;
};

struct RtfWordParam
{
    bool given = false;
    int value = 0; // 0 when not given
};

// What a body word may change: the current group's state and the document's.
struct RtfWordTarget
{
    RtfCharState& chars;
    RtfParaState& para;
    int& unicodeSkip; // \uc: fallback characters after each \u
    RtfTableState& table;
    RtfDocumentDefaults& document;
    const std::vector<QColor>& colours; // the colour table
};

enum class RtfWordAction : quint8 {
    None,
    EndParagraph,
    EndCell,
    EndRow,
    UnicodeChar, // \u: the parameter is a UTF-16 code unit
    Character,   // the word stands for RtfBodyWord::character
};

struct RtfBodyWord
{
    std::string_view name;
    void (*set)(RtfWordTarget&, RtfWordParam) = nullptr;
    RtfWordAction action = RtfWordAction::None;
    char16_t character = 0;
};

// The entry of a control word of the body; nullptr for a word the reader ignores.
const RtfBodyWord* findRtfBodyWord(QByteArrayView name);

// Sets what a control word inside \pict says about the picture; other words
// change nothing.
void setRtfPictureWord(QByteArrayView name, int param, RtfPicture* picture);

// Entry `index` of the colour table; invalid (automatic) for 0 and outside it.
QColor rtfColour(const std::vector<QColor>& colours, int index);

} // namespace dotsign
