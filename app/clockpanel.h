#pragma once
// The clock editor: position, spacing and alignment of the clock
// text, the shown elements, year style, line mode, display style, fixed text,
// font, digit size and colours. Every change is stored into the current zone
// and the sample clock is drawn again.

#include "project/projectstate.h"
#include "render/ledpalette.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace dotsign {

class ClockPanel : public QWidget
{
    Q_OBJECT
public:
    ClockPanel(ProjectState& state, QWidget* parent = nullptr);

    // Fills the panel from the current zone; its change handlers store
    // nothing meanwhile.
    void loadClockZone();
    bool isLoading() const { return m_loading; }
    // Stores the panel into the current zone and draws the sample clock.
    void clockSettingsChanged();

    int digitSize = 16;
    QString fontFamily = QStringLiteral("宋体");
    QColor ledColour = kLedRed;
    QColor backColour = kLedOff;
    int textWidth = 0;
    int textHeight = 0;
    QRect zoneRect;

    QSpinBox* xField() const { return m_x; }
    QSpinBox* yField() const { return m_y; }
    QSpinBox* spacingField() const { return m_spacing; }
    QCheckBox* elementBox(int index) const { return m_elements.at(static_cast<size_t>(index)); }
    QRadioButton* multiLineButton() const { return m_multi; }
    QLineEdit* fixedTextField() const { return m_fixedText; }
    QToolButton* alignButton(const QString& name) const;

signals:
    // The sample clock was drawn for the current zone.
    void drawn(const QImage& image);
    // loadClockZone filled the panel from `zone`.
    void zoneLoaded(const ZoneRecord& zone);

private:
    QWidget* createPositionRow();
    QWidget* createFormatRow();
    QWidget* createLookRow();
    QToolButton* makeButton(const char* name, const QString& text, const QString& tip);
    QToolButton* makeSwatch(const char* name, const QColor& colour);
    void textColourClicked(int zoneColour);
    void backColourClicked(int zoneBackColour);
    void centreAndDraw();
    void align(bool horizontal, int where);
    int zoneImageWidth() const;
    int zoneImageHeight() const;

    ProjectState& m_state;
    bool m_loading = false;
    QSpinBox* m_x = nullptr;
    QSpinBox* m_y = nullptr;
    QSpinBox* m_spacing = nullptr;
    std::array<QCheckBox*, 7> m_elements{};
    QRadioButton* m_year4 = nullptr;
    QRadioButton* m_year2 = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_multi = nullptr;
    QComboBox* m_style = nullptr;
    QLineEdit* m_fixedText = nullptr;
    QComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    std::array<QToolButton*, 3> m_textColours{};
    std::array<QToolButton*, 4> m_backColours{};
    QList<QToolButton*> m_alignButtons;
};

} // namespace dotsign
