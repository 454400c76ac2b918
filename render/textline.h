#pragma once
// One line of LED text, drawn in one piece with the face's own advances: a
// proportional face keeps its narrow and wide letters, so the sign shows the
// text as the chosen face sets it. The byte counts of the layout decide only
// where lines break, never where a character within a line stands.
//
// The faces projects name from Windows ("宋体", "黑体") advance by half an em
// per byte (render/fonts.h, hasFixedCellAdvances); their stand-ins are placed
// on exactly those advances.

#include "render/gbktext.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace dotsign {

class LedLineWriter
{
public:
    // Draws in `family` at `pixelSize` pixels, smoothing off, in `colour`.
    LedLineWriter(QImage& target, const QString& family, int pixelSize, const QColor& colour);

    // Draws `count` characters from `first` as one line with its top-left
    // corner at (x, top). Control characters (CR, LF, tab) take the room of
    // a blank.
    void drawLine(const GbkCharacter* first, int count, int x, int top);
    void drawLine(const GbkText& text, int x, int top);

private:
    QPainter m_painter;
    QFont m_font;
    int m_ascent = 0;
    bool m_fixedCells = false;
    int m_halfEm = 0;
};

} // namespace dotsign
