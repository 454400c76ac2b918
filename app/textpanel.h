#pragma once
// The text editor: the zone's text, its font and LED size, colour,
// "单行处理" and "对联效果", and "打开" for a text file. Every change is
// stored into the current zone and the zone is rendered again.

#include "project/projectstate.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace dotsign {

class EditArming;

class TextPanel : public QWidget
{
    Q_OBJECT
public:
    // The panel stores edits only while `edits` is armed.
    TextPanel(ProjectState& state, const EditArming& edits, QWidget* parent = nullptr);

    // Fill the panel from a zone without storing anything (callers hold the
    // edits while they do).
    void showZoneText(const ZoneRecord& zone);
    void showFontChoice(const ZoneRecord& zone);
    void showColour(int zoneColour);
    void showFlags(const ZoneRecord& zone);
    void setText(const QString& text);
    QString memoText() const;
    // A zone fed by a data file: its file and what it shows now (or, when the
    // data cannot be read, why); an empty file hides the note.
    void showBinding(const QString& dataFile, const QString& shown, bool readable);
    // Reports characters the sign cannot show (outside GBK).
    void showUnsupported(const QString& characters);
    // Says that the sign shows only the beginning of the text (all of it stays in the zone).
    void showTextTooLong(bool tooLong);

    QPlainTextEdit* memo() const { return m_memo; }
    QComboBox* fontBox() const { return m_font; }
    QComboBox* sizeBox() const { return m_size; }
    QCheckBox* singleLineBox() const { return m_singleLine; }
    QCheckBox* coupletBox() const { return m_couplet; }
    QToolButton* colourButton(int zoneColour) const;
    int fontIndex(const QString& family) const;

    // The memo changed: an edit of the zone's text.
    void zoneTextChanged();
    // Stores the memo's text into the current zone and asks for a new
    // rendering, without counting as an edit.
    void storeText();

signals:
    // The zone's text or settings changed and it wants rendering.
    void renderRequested();
    void openRequested();
    void bindingRequested();

private:
    QWidget* createBar();
    QToolButton* makeColourButton(const char* name, const QColor& colour, const QString& tip, int zoneColour);
    void colourClicked(int zoneColour);
    void fontChoiceChanged();
    void showLineBreakNote();

    ProjectState& m_state;
    const EditArming& m_edits;
    QPlainTextEdit* m_memo = nullptr;
    QComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    QCheckBox* m_singleLine = nullptr;
    QCheckBox* m_couplet = nullptr;
    QToolButton* m_red = nullptr;
    QToolButton* m_green = nullptr;
    QToolButton* m_yellow = nullptr;
    QLabel* m_unsupported = nullptr;
    QLabel* m_bound = nullptr;
    QLabel* m_tooLong = nullptr;
    QLabel* m_lineBreak = nullptr;
};

} // namespace dotsign
