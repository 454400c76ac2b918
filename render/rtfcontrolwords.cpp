/*
 * Maps the names of RTF control words to what they do, both in the body and inside a picture, and
 * looks up colour table entries. Each body entry either carries a setter, an action for the reader
 * to carry out, or a character the word stands for. Setters are built from templates that take a
 * pointer to a field; the overloads of part pick which state inside RtfWordTarget owns that field.
 * A lookup first tries an exact name through a hash index built on first use. Only when that fails
 * does it try the word families by prefix, in the order they are listed.
 */
#include "render/rtfcontrolwords.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace dotsign {

namespace {

// A row keeps its first 64 cells; any \cellx after that still resets the cell being described but
// adds nothing to the row.
constexpr size_t kMaxRowCells = 64;

// The part of the target that holds the fields of each kind of state.
RtfCharState& part(RtfWordTarget& target, const RtfCharState*)
{
    // The null pointer parameter only selects an overload by the type of state; it is never read.
    return target.chars;
}

RtfParaState& part(RtfWordTarget& target, const RtfParaState*)
{
    return target.para;
}

RtfRowProps& part(RtfWordTarget& target, const RtfRowProps*)
{
    return target.table.row;
}

RtfCellProps& part(RtfWordTarget& target, const RtfCellProps*)
{
    return target.table.cell;
}

RtfDocumentDefaults& part(RtfWordTarget& target, const RtfDocumentDefaults*)
{
    return target.document;
}

template <class State, class Value> Value& field(RtfWordTarget& target, Value State::*member)
{
    // State is deduced from the pointer to a member, so a single setter template serves the
    // character, paragraph, row, cell and document fields alike.
    return part(target, static_cast<const State*>(nullptr)).*member;
}

// How a word that sets one field reads its parameter.

// \b and \b1 switch on, \b0 switches off.
template <auto Field> void switchUnlessZero(RtfWordTarget& target, RtfWordParam param)
{
    // \b gives true with no parameter, \b0 gives false, and \b2 gives true.
    field(target, Field) = !param.given || param.value != 0;
}

// On only with a parameter other than 0 (\slmult1).
template <auto Field> void switchIfNonZero(RtfWordTarget& target, RtfWordParam param)
{
    // A missing parameter reads as 0, so \slmult on its own switches off.
    field(target, Field) = param.value != 0;
}

// The parameter as it is, 0 when absent.
template <auto Field> void number(RtfWordTarget& target, RtfWordParam param)
{
    field(target, Field) = param.value;
}

template <auto Field, int Min, int Max, int Absent>
void clampedNumber(RtfWordTarget& target, RtfWordParam param)
{
    // \fs without a parameter gives Absent, which is 24 for \fs. \fs5000 gives 3276 and \fs1 gives
    // 2.
    field(target, Field) = param.given ? std::clamp(param.value, Min, Max) : Absent;
}

// A value of the word's own; the parameter is not read.
template <auto Field, auto Value> void fixed(RtfWordTarget& target, RtfWordParam)
{
    field(target, Field) = Value;
}

int asIs(int value)
{
    return value;
}

int asFontSize(int halfPoints)
{
    // The range is 2 to 3276 half points, which is 1 to 1638 points, the same cap that
    // sanitizeDocument puts on point sizes.
    return std::clamp(halfPoints, 2, 3276);
}

int asSwitch(int value)
{
    return value != 0;
}

// \af, \afs, \ab and \ai: properties of the double-byte text after \dbch,
// not of right-to-left or Latin text. A missing parameter counts as 1.
template <int RtfCharState::*Field, int (*Read)(int)>
void associated(RtfWordTarget& target, RtfWordParam param)
{
    // After \rtlch or \ltrch these words change nothing, because those words clear
    // assocForDoubleByte. A bare \ab sets bold to 1, and a bare \afs sets the size to
    // asFontSize(1), which is 2.
    if (target.chars.assocForDoubleByte)
        target.chars.*Field = Read(param.given ? param.value : 1);
}

// Words that set more than one field, or read the colour table.

void plain(RtfWordTarget& target, RtfWordParam)
{
    // Every character property is reset, including the double-byte flags and the associated
    // properties.
    target.chars = RtfCharState{};
}

void doubleByte(RtfWordTarget& target, RtfWordParam)
{
    target.chars.doubleByte = target.chars.assocForDoubleByte = true;
}

void singleByte(RtfWordTarget& target, RtfWordParam)
{
    target.chars.doubleByte = target.chars.assocForDoubleByte = false;
}

void paragraphDefaults(RtfWordTarget& target, RtfWordParam)
{
    target.para = RtfParaState{};
}

void unicodeSkip(RtfWordTarget& target, RtfWordParam param)
{
    target.unicodeSkip = std::clamp(param.value, 0, 16);
}

void newRow(RtfWordTarget& target, RtfWordParam)
{
    // A new row definition also discards any half-described cell and points the border words back
    // at the borders that are not shown.
    target.table.row = RtfRowProps{};
    target.table.cell = RtfCellProps{};
    target.table.borderSide = RtfTableState::kNotShown;
}

// \cellx ends the description of a cell at its right edge.
void cellRight(RtfWordTarget& target, RtfWordParam param)
{
    RtfTableState& table = target.table;
    table.cell.right = param.value;
    if (table.row.cells.size() < kMaxRowCells)
        table.row.cells.push_back(table.cell);
    table.cell = RtfCellProps{};
    table.borderSide = RtfTableState::kNotShown;
}

// Word and LibreOffice give cell padding per side; the table takes the largest.
void padding(RtfWordTarget& target, RtfWordParam param)
{
    // Padding in a row only grows until \trowd resets the row.
    target.table.row.padding = std::max(target.table.row.padding, param.value);
}

void cellBackground(RtfWordTarget& target, RtfWordParam param)
{
    // Index 0 or an index outside the colour table gives an invalid colour, which means none.
    target.table.cell.background = rtfColour(target.colours, param.value);
}

template <int Side> void cellBorder(RtfWordTarget& target, RtfWordParam)
{
    // Side is the index into cell.borders: 0 is top, 1 is left, 2 is bottom and 3 is right. The
    // \brdr words that follow then write into that side.
    target.table.borderSide = Side;
}

// Row and paragraph borders are not shown.
void borderNotShown(RtfWordTarget& target, RtfWordParam)
{
    // The \brdr words that follow write into table.notShown, so they cannot change a cell border.
    target.table.borderSide = RtfTableState::kNotShown;
}

void noBorder(RtfWordTarget& target, RtfWordParam)
{
    target.table.border().present = false;
}

// Any line style: \brdrs, \brdrdb, \brdrth, \brdrtnthsg ...
void borderLine(RtfWordTarget& target, RtfWordParam)
{
    target.table.border().present = true;
}

void borderWidth(RtfWordTarget& target, RtfWordParam param)
{
    // Integer division truncates: \brdrw30 gives 2 pixels, \brdrw10 gives 0 and is raised to 1,
    // and anything above 975 twips gives 64.
    target.table.border().width = std::clamp(param.value / kTwipsPerPixel, 1, 64);
}

void borderColour(RtfWordTarget& target, RtfWordParam param)
{
    target.table.border().colour = rtfColour(target.colours, param.value);
}

using Setter = void (*)(RtfWordTarget&, RtfWordParam);

constexpr RtfBodyWord sets(std::string_view name, Setter set)
{
    return RtfBodyWord{name, set, RtfWordAction::None, 0};
}

constexpr RtfBodyWord does(std::string_view name, RtfWordAction action)
{
    return RtfBodyWord{name, nullptr, action, 0};
}

constexpr RtfBodyWord character(std::string_view name, char16_t c)
{
    return RtfBodyWord{name, nullptr, RtfWordAction::Character, c};
}

// An entry with neither setter nor action makes a word known but inert, so a family prefix cannot
// claim it.
constexpr RtfBodyWord ignored(std::string_view name)
{
    return RtfBodyWord{name, nullptr, RtfWordAction::None, 0};
}

using Chars = RtfCharState;
using Para = RtfParaState;
using Row = RtfRowProps;
using Cell = RtfCellProps;
using Doc = RtfDocumentDefaults;

// In byte order of the names, for the binary search.
constexpr std::array kBodyWords{
    sets("ab", associated<&Chars::dbBold, asSwitch>),
    sets("af", associated<&Chars::dbFont, asIs>),
    sets("afs", associated<&Chars::dbHalfPoints, asFontSize>),
    sets("ai", associated<&Chars::dbItalic, asSwitch>),
    sets("ansi", fixed<&Doc::ansiCodepage, 1252>),
    sets("ansicpg", number<&Doc::ansiCodepage>),
    sets("b", switchUnlessZero<&Chars::bold>),
    sets("box", borderNotShown),
    sets("brdrb", borderNotShown),
    sets("brdrcf", borderColour),
    sets("brdrl", borderNotShown),
    sets("brdrnil", noBorder),
    sets("brdrnone", noBorder),
    sets("brdrr", borderNotShown),
    sets("brdrt", borderNotShown),
    sets("brdrtbl", noBorder),
    sets("brdrw", borderWidth),
    character("bullet", 0x2022),
    sets("cb", number<&Chars::background>),
    does("cell", RtfWordAction::EndCell),
    sets("cellx", cellRight),
    sets("cf", number<&Chars::foreground>),
    sets("chcbpat", number<&Chars::background>),
    sets("clbrdrb", cellBorder<2>),
    sets("clbrdrl", cellBorder<1>),
    sets("clbrdrr", cellBorder<3>),
    sets("clbrdrt", cellBorder<0>),
    sets("clcbpat", cellBackground),
    sets("clmgf", fixed<&Cell::mergeFirst, true>),
    sets("clmrg", fixed<&Cell::mergeNext, true>),
    sets("clvmgf", fixed<&Cell::vmergeFirst, true>),
    sets("clvmrg", fixed<&Cell::vmergeNext, true>),
    sets("dbch", doubleByte),
    sets("deff", number<&Doc::defaultFont>),
    character("emdash", 0x2014),
    character("emspace", 0x2003),
    character("endash", 0x2013),
    character("enspace", 0x2002),
    sets("f", number<&Chars::font>),
    sets("fi", number<&Para::first>),
    sets("fs", clampedNumber<&Chars::halfPoints, 2, 3276, 24>),
    sets("hich", singleByte),
    sets("highlight", number<&Chars::background>),
    sets("i", switchUnlessZero<&Chars::italic>),
    sets("intbl", fixed<&Para::inTable, true>),
    character("ldblquote", 0x201C),
    sets("li", number<&Para::left>),
    sets("lin", number<&Para::left>),
    character("line", 0x2028),
    sets("loch", singleByte),
    character("lquote", 0x2018),
    sets("ltrch", fixed<&Chars::assocForDoubleByte, false>),
    sets("mac", fixed<&Doc::ansiCodepage, 10000>),
    does("nestcell", RtfWordAction::EndCell),
    sets("nosupersub", fixed<&Chars::vertical, 0>),
    does("page", RtfWordAction::EndParagraph),
    does("par", RtfWordAction::EndParagraph),
    sets("pard", paragraphDefaults),
    sets("pc", fixed<&Doc::ansiCodepage, 437>),
    sets("pca", fixed<&Doc::ansiCodepage, 850>),
    sets("plain", plain),
    sets("qc", fixed<&Para::alignment, Qt::AlignHCenter>),
    sets("qd", fixed<&Para::alignment, Qt::AlignJustify>),
    sets("qj", fixed<&Para::alignment, Qt::AlignJustify>),
    sets("ql", fixed<&Para::alignment, Qt::AlignLeft>),
    character("qmspace", 0x2005),
    sets("qr", fixed<&Para::alignment, Qt::AlignRight>),
    character("rdblquote", 0x201D),
    sets("ri", number<&Para::right>),
    sets("rin", number<&Para::right>),
    does("row", RtfWordAction::EndRow),
    character("rquote", 0x2019),
    sets("rtlch", fixed<&Chars::assocForDoubleByte, false>),
    sets("sa", number<&Para::after>),
    sets("sb", number<&Para::before>),
    does("sect", RtfWordAction::EndParagraph),
    sets("sl", number<&Para::lineSpacing>),
    sets("slmult", switchIfNonZero<&Para::lineMultiple>),
    sets("strike", switchUnlessZero<&Chars::strike>),
    sets("striked", switchUnlessZero<&Chars::strike>),
    sets("sub", fixed<&Chars::vertical, 2>),
    sets("super", fixed<&Chars::vertical, 1>),
    character("tab", u'\t'),
    sets("trgaph", number<&Row::gap>),
    sets("trleft", number<&Row::left>),
    sets("trowd", newRow),
    sets("trqc", fixed<&Row::alignment, Qt::AlignHCenter>),
    sets("trqr", fixed<&Row::alignment, Qt::AlignRight>),
    sets("trspdl", number<&Row::spacing>),
    does("u", RtfWordAction::UnicodeChar),
    sets("uc", unicodeSkip),
    sets("ul", switchUnlessZero<&Chars::underline>),
    sets("uld", switchUnlessZero<&Chars::underline>),
    sets("uldash", switchUnlessZero<&Chars::underline>),
    sets("uldb", switchUnlessZero<&Chars::underline>),
    sets("ulnone", fixed<&Chars::underline, false>),
    sets("ulth", switchUnlessZero<&Chars::underline>),
    sets("ulw", switchUnlessZero<&Chars::underline>),
};

// Families of words named by how they start, tried in this order after the
// words above: per-side padding (\clpadl, \trpaddt ...; \clpadf and \trpaddf
// give only the padding's unit), row borders, and any other \brdr word,
// which is a border's line style.
constexpr std::array kBodyWordFamilies{
    ignored("clpadf"),
    ignored("trpaddf"),
    sets("clpad", padding),
    sets("trpadd", padding),
    sets("trbrdr", borderNotShown),
    sets("brdr", borderLine),
};

struct PictureWord
{
    std::string_view name;
    // The parameter is passed as the reader gives it; pictureKind ignores it.
    void (*set)(RtfPicture&, int);
};

template <RtfPictureKind Kind> void pictureKind(RtfPicture& picture, int)
{
    picture.kind = Kind;
}

template <int RtfPicture::*Field> void pictureNumber(RtfPicture& picture, int param)
{
    picture.*Field = param;
}

constexpr std::array kPictureWords{
    PictureWord{"dibitmap", pictureKind<RtfPictureKind::Dib>},
    PictureWord{"emfblip", pictureKind<RtfPictureKind::Emf>},
    PictureWord{"jpegblip", pictureKind<RtfPictureKind::Jpeg>},
    PictureWord{"pich", pictureNumber<&RtfPicture::pich>},
    PictureWord{"pichgoal", pictureNumber<&RtfPicture::goalHeight>},
    PictureWord{"picscalex", pictureNumber<&RtfPicture::scaleX>},
    PictureWord{"picscaley", pictureNumber<&RtfPicture::scaleY>},
    PictureWord{"picw", pictureNumber<&RtfPicture::picw>},
    PictureWord{"picwgoal", pictureNumber<&RtfPicture::goalWidth>},
    PictureWord{"pngblip", pictureKind<RtfPictureKind::Png>},
    PictureWord{"wbitmap", pictureKind<RtfPictureKind::Ddb>},
    PictureWord{"wbmbitspixel", pictureNumber<&RtfPicture::ddbBitsPerPixel>},
    PictureWord{"wbmwidthbytes", pictureNumber<&RtfPicture::ddbWidthBytes>},
    PictureWord{"wmetafile", pictureKind<RtfPictureKind::Wmf>},
};

template <class Table> constexpr bool sortedByName(const Table& table)
{
    for (size_t i = 1; i < table.size(); ++i) {
        // The comparison is strict, so a name listed twice also fails the check.
        if (!(table[i - 1].name < table[i].name))
            return false;
    }
    return true;
}

// Kept in order so that no name appears twice and a reader finds a word at a glance.
static_assert(sortedByName(kBodyWords), "the body words must stay in byte order of their names");
static_assert(sortedByName(kPictureWords), "the picture words must stay in byte order of their names");

// The tables are looked up through a hash of their names, built once: on the
// corpus of RTF documents a lookup takes about 30 ns, a binary search of the
// sorted table about 50 ns.
template <class Entry> using NameIndex = std::unordered_map<std::string_view, const Entry*>;

template <class Entry, size_t N> NameIndex<Entry> indexByName(const std::array<Entry, N>& table)
{
    NameIndex<Entry> index;
    // Each entry is stored as a pointer into the array. The arrays live at namespace scope, so the
    // pointers stay valid for the whole program.
    index.reserve(N);
    for (const Entry& entry : table)
        index.emplace(entry.name, &entry);
    return index;
}

template <class Entry> const Entry* findByName(const NameIndex<Entry>& index, std::string_view name)
{
    const auto it = index.find(name);
    return it != index.end() ? it->second : nullptr;
}

std::string_view view(QByteArrayView bytes)
{
    // The view shares the bytes of name without copying them, so it is only valid while the
    // caller's bytes are.
    return std::string_view(bytes.data(), static_cast<size_t>(bytes.size()));
}

} // namespace

const RtfBodyWord* findRtfBodyWord(QByteArrayView name)
{
    // The static index is built on the first call only; C++ makes that initialisation thread-safe.
    static const NameIndex<RtfBodyWord> index = indexByName(kBodyWords);
    if (const RtfBodyWord* word = findByName(index, view(name)))
        return word;
    for (const RtfBodyWord& family : kBodyWordFamilies) {
        // A name shorter than the prefix is compared whole and so never matches it. For example
        // clpadl misses kBodyWords, fails clpadf and trpaddf, and then matches clpad.
        if (view(name).substr(0, family.name.size()) == family.name)
            return &family;
    }
    return nullptr;
}

void setRtfPictureWord(QByteArrayView name, int param, RtfPicture* picture)
{
    static const NameIndex<PictureWord> index = indexByName(kPictureWords);
    // Names that are not picture words are ignored; picture must not be null.
    if (const PictureWord* word = findByName(index, view(name)))
        word->set(*picture, param);
}

QColor rtfColour(const std::vector<QColor>& colours, int index)
{
    // Index 0 stands for the automatic colour; negative indexes and indexes past the end of the
    // table also give an invalid QColor.
    if (index <= 0 || index >= static_cast<int>(colours.size()))
        return QColor();
    return colours[static_cast<size_t>(index)];
}

} // namespace dotsign
