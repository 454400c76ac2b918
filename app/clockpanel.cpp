/*
 * Edits the clock of the current zone in ProjectState. The constructor builds three rows of
 * controls, and loadClockZone copies the zone record into them under the m_loading guard. Every
 * user change ends in clockSettingsChanged, which writes the controls back into the record, draws
 * a sample through drawClockSample and emits drawn. The sample's measured text size feeds align,
 * which places the clock at an edge or the centre of the zone.
 */
#include "app/clockpanel.h"

#include "app/clocksample.h"
#include "render/ledpalette.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace dotsign {

namespace {

// Makes a named spin box ranging from 0 to maximum; the caller lays it out and connects it.
QSpinBox* spin(QWidget* parent, const char* name, int maximum, const QString& tip)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    box->setToolTip(tip);
    return box;
}

} // namespace

ClockPanel::ClockPanel(ProjectState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("clockEditor"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(createPositionRow());
    v->addWidget(createFormatRow());
    v->addWidget(createLookRow());
    v->addStretch();
}

// Every button made here is appended to m_alignButtons, which alignButton searches by object name.
// alignButton returns nullptr when no name matches.
QToolButton* ClockPanel::makeButton(const char* name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    m_alignButtons << b;
    return b;
}

QToolButton* ClockPanel::alignButton(const QString& name) const
{
    for (QToolButton* b : m_alignButtons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QWidget* ClockPanel::createPositionRow()
{
    auto* row = new QWidget(this);
    m_x = spin(row, "clockXField", 1024, tr("时钟信息的左起始坐标"));
    m_y = spin(row, "clockYField", 256, tr("时钟信息的上起始坐标"));
    m_spacing = spin(row, "clockSpacingField", 256, tr("信息行的象数点"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(tr("左起点(X):"), row));
    h->addWidget(m_x);
    h->addWidget(new QLabel(tr("上起点(Y):"), row));
    h->addWidget(m_y);
    h->addWidget(new QLabel(tr("行间距"), row));
    h->addWidget(m_spacing);
    h->addSpacing(12);
    // horizontal picks X or Y. where is 0 for left/top, 1 for centre/middle and 2 for
    // right/bottom, the same codes align takes.
    struct Align
    {
        const char* name;
        const char* text;
        const char* tip;
        bool horizontal;
        int where;
    };
    const Align aligns[] = {{"alignLeft", "⇤", QT_TRANSLATE_NOOP("ClockPanel", "左对齐"), true, 0},
                            {"alignCentre", "↔", QT_TRANSLATE_NOOP("ClockPanel", "水平居中"), true, 1},
                            {"alignRight", "⇥", QT_TRANSLATE_NOOP("ClockPanel", "右对齐"), true, 2},
                            {"alignTop", "⤒", QT_TRANSLATE_NOOP("ClockPanel", "顶端对齐"), false, 0},
                            {"alignMiddle", "↕", QT_TRANSLATE_NOOP("ClockPanel", "垂直居中"), false, 1},
                            {"alignBottom", "⤓", QT_TRANSLATE_NOOP("ClockPanel", "底端对齐"), false, 2}};
    for (const Align& a : aligns) {
        QToolButton* b =
            makeButton(a.name, QString::fromUtf8(a.text), QCoreApplication::translate("ClockPanel", a.tip));
        // The two fields are copied into the lambda by value, because the table is a local that no
        // longer exists when a click arrives.
        const bool horizontal = a.horizontal;
        const int where = a.where;
        connect(b, &QToolButton::clicked, this, [this, horizontal, where] { align(horizontal, where); });
        h->addWidget(b);
    }
    h->addStretch();
    // A change of X, Y or spacing stores and redraws, and that includes the setValue calls made by
    // align.
    for (QSpinBox* box : {m_x, m_y, m_spacing})
        connect(box, &QSpinBox::valueChanged, this, &ClockPanel::clockSettingsChanged);
    return row;
}

QWidget* ClockPanel::createFormatRow()
{
    auto* row = new QWidget(this);
    auto* elements = new QGroupBox(tr("日期格式"), row);
    auto* eh = new QHBoxLayout(elements);
    // The index order (year, month, day, weekday, hour, minute, second) matches the bit order
    // loadClockZone decodes, 128 for year down to 2 for second, and the argument order of
    // clockOptionsFrom.
    const char* const names[7] = {"clockYearBox", "clockMonthBox",  "clockDayBox",   "clockWeekdayBox",
                                  "clockHourBox", "clockMinuteBox", "clockSecondBox"};
    const char* const captions[7] = {
        QT_TRANSLATE_NOOP("ClockPanel", "年"), QT_TRANSLATE_NOOP("ClockPanel", "月"),
        QT_TRANSLATE_NOOP("ClockPanel", "日"), QT_TRANSLATE_NOOP("ClockPanel", "星期"),
        QT_TRANSLATE_NOOP("ClockPanel", "时"), QT_TRANSLATE_NOOP("ClockPanel", "分"),
        QT_TRANSLATE_NOOP("ClockPanel", "秒")};
    for (size_t i = 0; i < 7; ++i) {
        m_elements[i] = new QCheckBox(QCoreApplication::translate("ClockPanel", captions[i]), elements);
        m_elements[i]->setObjectName(QLatin1String(names[i]));
        // The handler is on clicked rather than toggled, so setChecked during loading fires
        // nothing.
        connect(m_elements[i], &QCheckBox::clicked, this, &ClockPanel::clockSettingsChanged);
        eh->addWidget(m_elements[i]);
    }
    // Builds an exclusive pair in a titled group box. The QButtonGroup, owned by the box, makes
    // the two radios exclusive, and the out-references receive the two buttons.
    auto makeRadioGroup = [row](const char* name, const QString& title, QRadioButton*& a, const QString& ta,
                                QRadioButton*& b, const QString& tb) {
        auto* box = new QGroupBox(title, row);
        box->setObjectName(QLatin1String(name));
        a = new QRadioButton(ta, box);
        b = new QRadioButton(tb, box);
        auto* group = new QButtonGroup(box);
        group->addButton(a);
        group->addButton(b);
        auto* l = new QHBoxLayout(box);
        l->addWidget(a);
        l->addWidget(b);
        return box;
    };
    QGroupBox* years =
        makeRadioGroup("yearStyleGroup", tr("年份风格"), m_year4, tr("4位年"), m_year2, tr("2位年"));
    QGroupBox* lines = makeRadioGroup("lineModeGroup", tr("分行"), m_single, tr("单行"), m_multi, tr("多行"));
    // Year style and line mode go through centreAndDraw, which stores, re-centres horizontally on
    // the new text width and redraws.
    for (QRadioButton* r : {m_year4, m_year2, m_single, m_multi})
        connect(r, &QRadioButton::clicked, this, &ClockPanel::centreAndDraw);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(elements);
    h->addWidget(years);
    h->addWidget(lines);
    h->addStretch();
    return row;
}

// The icon is a 16x16 rounded square of the colour with a translucent dark outline. The button is
// checkable but belongs to no group, so the click handlers uncheck the other swatches.
QToolButton* ClockPanel::makeSwatch(const char* name, const QColor& colour)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    b->setAutoRaise(true);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    b->setIcon(QIcon(pm));
    return b;
}

QWidget* ClockPanel::createLookRow()
{
    auto* row = new QWidget(this);
    auto* styleBox = new QGroupBox(tr("显示风格"), row);
    m_style = new QComboBox(styleBox);
    m_style->setObjectName(QStringLiteral("clockStyleList"));
    m_style->setToolTip(tr("时间风格"));
    // The items show samples of styles 0, 1 and 2, and the chosen index is stored as clockStyle.
    m_style->addItems({QStringLiteral("2009-08-28 12:00:00"), QStringLiteral("08/28/2009 12:00:00"),
                       QStringLiteral("2009年08月28日12点00分00秒")});
    (new QHBoxLayout(styleBox))->addWidget(m_style);
    // activated fires only on a user's choice, so setCurrentIndex in loadClockZone does not
    // re-centre.
    connect(m_style, &QComboBox::activated, this, &ClockPanel::centreAndDraw);

    auto* fixedBox = new QGroupBox(tr("固定文字"), row);
    m_fixedText = new QLineEdit(fixedBox);
    m_fixedText->setObjectName(QStringLiteral("clockFixedText"));
    (new QHBoxLayout(fixedBox))->addWidget(m_fixedText);
    connect(m_fixedText, &QLineEdit::textChanged, this, &ClockPanel::clockSettingsChanged);

    m_font = new QComboBox(row);
    m_font->setObjectName(QStringLiteral("clockFontList"));
    m_font->addItems({tr("细字体"), tr("粗字体")});
    // currentIndexChanged also fires on setCurrentIndex, so the lambda checks m_loading itself to
    // keep fontFamily unchanged during loading.
    connect(m_font, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading)
            return;
        fontFamily = m_font->currentIndex() == 0 ? QStringLiteral("宋体") : QStringLiteral("黑体");
        clockSettingsChanged();
    });
    m_size = new QComboBox(row);
    m_size->setObjectName(QStringLiteral("clockSizeList"));
    m_size->addItems({tr("单字12个LED灯大小"), tr("单字16个LED灯大小"), tr("单字32个LED灯大小")});
    connect(m_size, &QComboBox::currentIndexChanged, this, &ClockPanel::clockSettingsChanged);

    const char* const textNames[3] = {"clockTextRed", "clockTextGreen", "clockTextYellow"};
    const char* const backNames[4] = {"clockBackRed", "clockBackGreen", "clockBackYellow", "clockBackBlack"};
    // One table serves both swatch rows: the text swatches take the first three colours and the
    // background swatches take all four. Swatch i stands for zone colour code i + 1.
    const QColor colours[4] = {kLedRed, kLedGreen, kLedYellow, kLedOff};
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(tr("字体颜色"), row));
    for (int i = 0; i < 3; ++i) {
        m_textColours[static_cast<size_t>(i)] = makeSwatch(textNames[i], colours[i]);
        connect(m_textColours[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { textColourClicked(i + 1); });
        colourRow->addWidget(m_textColours[static_cast<size_t>(i)]);
    }
    colourRow->addSpacing(12);
    colourRow->addWidget(new QLabel(tr("背景颜色"), row));
    for (int i = 0; i < 4; ++i) {
        m_backColours[static_cast<size_t>(i)] = makeSwatch(backNames[i], colours[i]);
        connect(m_backColours[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { backColourClicked(i + 1); });
        colourRow->addWidget(m_backColours[static_cast<size_t>(i)]);
    }
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(styleBox, 0, 0);
    grid->addWidget(fixedBox, 0, 1);
    auto* fonts = new QHBoxLayout;
    fonts->addWidget(m_font);
    fonts->addWidget(m_size);
    fonts->addLayout(colourRow);
    fonts->addStretch();
    grid->addLayout(fonts, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return row;
}

// The size is read from the record rather than from zoneRect, because zoneRect is only refreshed
// by loadClockZone.
int ClockPanel::zoneImageWidth() const
{
    return m_state.currentZoneRecord().zoneWidth;
}

int ClockPanel::zoneImageHeight() const
{
    return m_state.currentZoneRecord().zoneHeight;
}

void ClockPanel::loadClockZone()
{
    const ZoneRecord& z = m_state.currentZoneRecord();
    zoneRect = QRect(QPoint(z.zoneX, z.zoneY), QSize(z.zoneWidth, z.zoneHeight));
    // m_loading stays true until this function returns, so every handler fired by the setters
    // below returns early and nothing is written back to the zone mid-load.
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_x->setValue(z.zoneInfoX);
    m_y->setValue(z.zoneInfoY);
    m_spacing->setValue(z.zoneInfoSpacing);
    // Any non-zero font code shows as the bold font. A size code outside 0..2 shows as 16 LEDs
    // (index 1).
    m_font->setCurrentIndex(z.zoneFont == 0 ? 0 : 1);
    m_size->setCurrentIndex(z.zoneFontSize >= 0 && z.zoneFontSize < 3 ? z.zoneFontSize : 1);
    // Decodes from bit 128 down to 2. For example, 164 ticks year (leaving 36), skips month, ticks
    // day (leaving 4), skips weekday and hour, ticks minute (leaving 0) and skips second.
    int v = z.clockOptions;
    for (size_t i = 0; i < 7; ++i) {
        const int flag = 128 >> i;
        const bool on = v >= flag;
        m_elements[i]->setChecked(on);
        if (on)
            v -= flag;
    }
    backColour = ledBackColour(z.zoneBackColour);
    // Background code k checks swatch k-1, so a code outside 1..4 leaves every background swatch
    // unchecked.
    for (size_t i = 0; i < 4; ++i)
        m_backColours[i]->setChecked(static_cast<int>(i) + 1 == z.zoneBackColour);
    ledColour = ledTextColour(z.zoneColour);
    // Text swatches are matched by colour rather than by code, so any code that ledTextColour maps
    // to a swatch's colour checks that swatch.
    for (size_t i = 0; i < 3; ++i)
        m_textColours[i]->setChecked(ledColour == ledTextColour(static_cast<int>(i) + 1));
    m_style->setCurrentIndex(z.clockStyle >= 0 && z.clockStyle < 3 ? z.clockStyle : 0);
    (z.clockYearFormat == 0 ? m_year4 : m_year2)->setChecked(true);
    m_fixedText->setText(z.clockFixedText);
    (z.clockMultiLine == 0 ? m_single : m_multi)->setChecked(true);
    // Emitted while m_loading is still true, so a receiver that calls back sees isLoading() as
    // true.
    emit zoneLoaded(z);
}

void ClockPanel::clockSettingsChanged()
{
    if (m_loading)
        return;
    m_state.modifiedFlag = 200;
    ZoneRecord& z = m_state.currentZoneRecord();
    z.zoneInfoX = m_x->value();
    z.zoneInfoY = m_y->value();
    z.zoneInfoSpacing = m_spacing->value();
    z.clockFixedText = m_fixedText->text();
    z.zoneFont = m_font->currentIndex();
    z.zoneFontSize = m_size->currentIndex();
    // Maps the text colour back to its code: yellow gives 3, green gives 2 and anything else gives
    // 1.
    z.zoneColour = ledColour == kLedYellow ? 3 : ledColour == kLedGreen ? 2 : 1;
    z.clockStyle = m_style->currentIndex();
    auto ticked = [this](size_t i) { return m_elements[i]->isChecked(); };
    z.clockOptions =
        clockOptionsFrom(ticked(0), ticked(1), ticked(2), ticked(3), ticked(4), ticked(5), ticked(6));
    z.clockYearFormat = m_year2->isChecked() ? 1 : 0;
    z.clockMultiLine = m_multi->isChecked() ? 1 : 0;
    z.zoneFile.clear();

    // The items are 12, 16 and 32 LEDs a character, in that order.
    const int sizeIndex = m_size->currentIndex();
    // Index 0 gives 12 and index 2 gives 32. Any other index, including -1 for an empty list,
    // gives 16.
    digitSize = sizeIndex == 2 ? 32 : sizeIndex == 0 ? 12 : 16;
    // In multi-line mode fontFamily is left as it was, and only the font list's own handler
    // changes it.
    if (!z.clockMultiLine)
        fontFamily = m_font->currentIndex() == 0 ? QStringLiteral("宋体") : QStringLiteral("黑体");

    ClockSampleInput in;
    in.width = z.zoneWidth;
    in.height = z.zoneHeight;
    in.background = backColour;
    in.colour = ledColour;
    in.family = fontFamily;
    in.digitSize = digitSize;
    in.x = z.zoneInfoX;
    in.y = z.zoneInfoY;
    in.spacing = z.zoneInfoSpacing;
    in.multiLine = z.clockMultiLine != 0;
    in.fixedText = z.clockFixedText;
    in.groups = clockSampleGroups(z.clockOptions, z.clockStyle, z.clockYearFormat, in.multiLine);
    const ClockSample sample = drawClockSample(in);
    // The measured size is kept for align, which reads it straight after calling this.
    textWidth = sample.textWidth;
    textHeight = sample.textHeight;
    emit drawn(sample.image);
}

void ClockPanel::textColourClicked(int zoneColour)
{
    // The swatches are not grouped, so the clicked one is checked and the others cleared by hand.
    // Clicking the already checked swatch checks it again instead of leaving none checked.
    for (size_t i = 0; i < 3; ++i)
        m_textColours[i]->setChecked(static_cast<int>(i) + 1 == zoneColour);
    ledColour = ledTextColour(zoneColour);
    clockSettingsChanged();
}

void ClockPanel::backColourClicked(int zoneBackColour)
{
    for (size_t i = 0; i < 4; ++i)
        m_backColours[i]->setChecked(static_cast<int>(i) + 1 == zoneBackColour);
    backColour = ledBackColour(zoneBackColour);
    // The background code is written only here, because clockSettingsChanged derives zoneColour
    // but never sets zoneBackColour.
    m_state.currentZoneRecord().zoneBackColour = zoneBackColour;
    clockSettingsChanged();
}

void ClockPanel::centreAndDraw()
{
    if (m_loading)
        return;
    align(true, 1);
}

// Left/top, centre/middle or right/bottom; setting X or Y draws again through
// the field's change handler.
void ClockPanel::align(bool horizontal, int where)
{
    if (m_loading)
        return;
    // Stores and draws first, so textWidth and textHeight describe the current settings before
    // they are used.
    clockSettingsChanged();
    const int extent = horizontal ? zoneImageWidth() : zoneImageHeight();
    const int text = horizontal ? textWidth : textHeight;
    // Zone width 128 and text width 96 give 0, (128-96)/2 = 16 and 32 for left, centre and right.
    // Text wider than the zone gives a negative value, which the spin box clamps to 0.
    const int value = where == 0 ? 0 : where == 1 ? (extent - text) / 2 : extent - text;
    (horizontal ? m_x : m_y)->setValue(value);
    // For an edge, the field's valueChanged handler redraws, but only if the value changed.
    // Centring always stores and draws once more.
    if (where == 1)
        clockSettingsChanged();
}

} // namespace dotsign
