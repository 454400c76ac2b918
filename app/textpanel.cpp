/*
 * Builds a zone's text editor: a memo, a bar with font, LED size, three colour buttons and two
 * flag boxes, and notes shown under the memo. The show methods and setText fill the widgets from a
 * ZoneRecord. The flag boxes react to clicked, and the font lists are filled under signal
 * blockers, so filling does not store by itself. User edits go through zoneTextChanged, which does
 * nothing unless the EditArming is armed. Otherwise it sets modifiedFlag and calls storeText.
 * storeText writes the memo text, converted to CR LF, and the zone's file path into the current
 * zone. It then emits renderRequested if the zone exists in its program.
 */
#include "app/textpanel.h"

#include "app/editarming.h"
#include "app/ledlists.h"
#include "project/zonefiles.h"
#include "render/ledpalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace dotsign {

namespace {

// Makes a 16 × 16 icon: a rounded square filled with the colour, with a half-transparent black
// edge.
QIcon swatch(const QColor& colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    return QIcon(pm);
}

// The memo shows line breaks as '\n'; the zone keeps CR LF as its file does.
QString toZoneText(const QString& memo)
{
    QString t = memo;
    // CR LF is first collapsed so that existing pairs do not become "\r\r\n". For example,
    // "a\r\nb\nc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

QString toMemoText(const QString& zoneText)
{
    QString t = zoneText;
    // Only CR LF pairs are turned into '\n'. A lone CR is left as it is.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

} // namespace

TextPanel::TextPanel(ProjectState& state, const EditArming& edits, QWidget* parent)
    : QWidget(parent), m_state(state), m_edits(edits)
{
    setObjectName(QStringLiteral("textEditor"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("zoneTextEdit"));
    m_memo->setPlaceholderText(tr("在此输入要显示的文字"));
    m_unsupported = new QLabel(this);
    m_unsupported->setObjectName(QStringLiteral("unsupportedLabel"));
    m_unsupported->setWordWrap(true);
    m_unsupported->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_unsupported->hide();
    m_tooLong = new QLabel(this);
    m_tooLong->setObjectName(QStringLiteral("textTooLongLabel"));
    m_tooLong->setWordWrap(true);
    m_tooLong->setStyleSheet(m_unsupported->styleSheet());
    m_tooLong->hide();
    // The card lays text out by width alone and takes CR and LF as two
    // characters, so Enter does not start a new line on the sign.
    m_lineBreak = new QLabel(
        tr("显示屏不按回车换行：每个换行在显示屏上显示为两个空白字位，文字按分区宽度自动换行。"), this);
    m_lineBreak->setObjectName(QStringLiteral("lineBreakLabel"));
    m_lineBreak->setWordWrap(true);
    m_lineBreak->setStyleSheet(QStringLiteral("color: #1565c0;"));
    m_lineBreak->hide();
    m_bound = new QLabel(this);
    m_bound->setObjectName(QStringLiteral("boundDataLabel"));
    m_bound->setWordWrap(true);
    m_bound->setTextFormat(Qt::PlainText);
    m_bound->hide();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(createBar());
    v->addWidget(m_bound);
    v->addWidget(m_memo, 1);
    v->addWidget(m_unsupported);
    v->addWidget(m_tooLong);
    v->addWidget(m_lineBreak);
    // The line-break note follows the memo even while edits are not armed. zoneTextChanged ignores
    // changes in that state.
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TextPanel::showLineBreakNote);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TextPanel::zoneTextChanged);
}

QWidget* TextPanel::createBar()
{
    auto* bar = new QWidget(this);
    auto* open = new QToolButton(bar);
    open->setObjectName(QStringLiteral("openTextFileButton"));
    open->setText(tr("打开"));
    open->setToolTip(tr("打开一个文本文件"));
    connect(open, &QToolButton::clicked, this, &TextPanel::openRequested);
    auto* data = new QToolButton(bar);
    data->setObjectName(QStringLiteral("dataBindingButton"));
    data->setText(tr("数据..."));
    data->setToolTip(tr("让分区显示一个数据文件的内容"));
    connect(data, &QToolButton::clicked, this, &TextPanel::bindingRequested);
    m_font = new QComboBox(bar);
    m_font->setObjectName(QStringLiteral("fontList"));
    // The list's row number is what fontChoiceChanged stores as zoneFont, so the list order must
    // match the zone's font numbers. The same holds for textSizeList and zoneFontSize.
    m_font->addItems(textFontList());
    m_font->setMinimumContentsLength(8);
    m_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_size = new QComboBox(bar);
    m_size->setObjectName(QStringLiteral("ledSizeList"));
    m_size->addItems(textSizeList());
    m_red = makeColourButton("textRedButton", kLedRed, tr("红色"), 1);
    m_green = makeColourButton("textGreenButton", kLedGreen, tr("绿色"), 2);
    m_yellow = makeColourButton("textYellowButton", kLedYellow, tr("黄色"), 3);
    m_singleLine = new QCheckBox(tr("单行处理"), bar);
    m_singleLine->setObjectName(QStringLiteral("singleLineBox"));
    m_couplet = new QCheckBox(tr("对联效果"), bar);
    m_couplet->setObjectName(QStringLiteral("coupletBox"));

    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(open);
    h->addWidget(data);
    h->addWidget(m_font, 1);
    h->addWidget(m_size);
    h->addWidget(m_red);
    h->addWidget(m_green);
    h->addWidget(m_yellow);
    h->addWidget(m_singleLine);
    h->addWidget(m_couplet);

    connect(m_font, &QComboBox::currentIndexChanged, this, &TextPanel::fontChoiceChanged);
    connect(m_size, &QComboBox::currentIndexChanged, this, &TextPanel::fontChoiceChanged);
    // Reacting to clicked rather than toggled keeps showFlags' setChecked calls from writing into
    // the zone. The couplet box stores into clockYearFormat.
    connect(m_singleLine, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_edits.armed())
            return;
        m_state.currentZoneRecord().zonePlainText = on ? 1 : 0;
        zoneTextChanged();
    });
    connect(m_couplet, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_edits.armed())
            return;
        m_state.currentZoneRecord().clockYearFormat = on ? 1 : 0;
        zoneTextChanged();
    });
    return bar;
}

QToolButton* TextPanel::makeColourButton(const char* name, const QColor& colour, const QString& tip,
                                         int zoneColour)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setIcon(swatch(colour));
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setAutoRaise(true);
    // Zone colour numbers: 1 is red, 2 is green and 3 is yellow.
    connect(b, &QToolButton::clicked, this, [this, zoneColour] { colourClicked(zoneColour); });
    return b;
}

QToolButton* TextPanel::colourButton(int zoneColour) const
{
    // Any number other than 2 or 3, such as 0, maps to the red button.
    return zoneColour == 2 ? m_green : zoneColour == 3 ? m_yellow : m_red;
}

int TextPanel::fontIndex(const QString& family) const
{
    // Returns −1 when the family is not in the list.
    return m_font->findText(family);
}

void TextPanel::showColour(int zoneColour)
{
    // Checks the one button that colourButton picks and unchecks the other two.
    for (QToolButton* b : {m_red, m_green, m_yellow})
        b->setChecked(b == colourButton(zoneColour));
}

void TextPanel::colourClicked(int zoneColour)
{
    // Clicking an already checked button toggles it off. Re-showing the colour checks it again, so
    // one button always shows checked.
    showColour(zoneColour);
    m_state.currentZoneRecord().zoneColour = zoneColour;
    zoneTextChanged();
}

void TextPanel::fontChoiceChanged()
{
    if (!m_edits.armed())
        return;
    ZoneRecord& z = m_state.currentZoneRecord();
    z.zoneFont = m_font->currentIndex();
    z.zoneFontSize = m_size->currentIndex();
    zoneTextChanged();
}

void TextPanel::showZoneText(const ZoneRecord& zone)
{
    setText(zone.zoneText);
    showFontChoice(zone);
    showColour(zone.zoneColour);
}

void TextPanel::showFontChoice(const ZoneRecord& zone)
{
    // The blockers stop these index changes from reaching fontChoiceChanged, which would store
    // them back into the zone.
    const QSignalBlocker b1(m_font), b2(m_size);
    // A stored index past the end of the list leaves the box with no selection.
    m_font->setCurrentIndex(zone.zoneFont < m_font->count() ? zone.zoneFont : -1);
    m_size->setCurrentIndex(zone.zoneFontSize < m_size->count() ? zone.zoneFontSize : -1);
}

void TextPanel::showFlags(const ZoneRecord& zone)
{
    m_singleLine->setChecked(zone.zonePlainText > 0);
    m_couplet->setChecked(zone.clockYearFormat > 0);
}

void TextPanel::setText(const QString& text)
{
    const QString memo = toMemoText(text);
    // setPlainText resets the cursor and undo history and fires textChanged. Skipping it when the
    // text is unchanged avoids all three.
    if (m_memo->toPlainText() != memo)
        m_memo->setPlainText(memo);
}

QString TextPanel::memoText() const
{
    return toZoneText(m_memo->toPlainText());
}

void TextPanel::showUnsupported(const QString& characters)
{
    m_unsupported->setVisible(!characters.isEmpty());
    if (!characters.isEmpty())
        m_unsupported->setText(tr("显示屏不能显示以下字符，它们将显示为“?”：%1").arg(characters));
}

void TextPanel::showTextTooLong(bool tooLong)
{
    m_tooLong->setVisible(tooLong);
    // The text is also cleared when hidden, so an old message never lingers.
    m_tooLong->setText(
        tooLong ? tr("文字太长：显示屏只能显示前面的部分，后面的文字不会显示（文字仍保存在分区中）。")
                : QString());
}

void TextPanel::showLineBreakNote()
{
    m_lineBreak->setVisible(m_memo->toPlainText().contains(QLatin1Char('\n')));
}

void TextPanel::showBinding(const QString& dataFile, const QString& shown, bool readable)
{
    m_bound->setVisible(!dataFile.isEmpty());
    if (dataFile.isEmpty()) {
        m_bound->clear();
        return;
    }
    // An unreadable data file takes the red style of the unsupported-characters note. A readable
    // one is shown in blue.
    m_bound->setStyleSheet(readable ? QStringLiteral("color: #1565c0;") : m_unsupported->styleSheet());
    m_bound->setText(readable ? tr("分区显示数据文件 %1 的内容：%2").arg(dataFile, shown)
                              : tr("数据文件读不出，分区显示下面自己的文字：%1").arg(shown));
}

void TextPanel::zoneTextChanged()
{
    if (!m_edits.armed())
        return;
    // storeText is kept separate so callers can store and re-render without marking the project
    // modified.
    m_state.modifiedFlag = 100;
    storeText();
}

void TextPanel::storeText()
{
    if (!m_edits.armed())
        return;
    ZoneRecord& z = m_state.currentZoneRecord();
    // Re-syncs the colour buttons with the colour stored in the zone.
    showColour(z.zoneColour);
    z.zoneText = memoText();
    // The file path is derived from the current program and zone numbers each time the text is
    // stored.
    z.zoneFile = zoneTextFilePath(m_state, m_state.currentProgram, m_state.currentZone);
    // If the current zone number is past the program's zoneCount, the text is stored but no
    // rendering is asked for.
    if (m_state.currentZone > m_state.program(m_state.currentProgram).zoneCount)
        return;
    emit renderRequested();
}

} // namespace dotsign
