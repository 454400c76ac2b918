/*
 * Draws one line of GBK characters onto an image in an LED font with antialiasing off, placing the
 * baseline at the top plus the font's ascent. Fixed-cell faces are placed character by character
 * at half an em per byte. Any other face gets the line joined into one string and drawn once, so
 * its own advances apply. Blank and control characters draw nothing but keep their width.
 */
#include "render/textline.h"

#include "render/fonts.h"

#include <QFontMetrics>

namespace dotsign {

namespace {

// Covers empty text, space, tab, CR and LF.
bool isBlankOrControl(const QString& ch)
{
    return ch.isEmpty() || ch.at(0).unicode() <= 0x20;
}

} // namespace

LedLineWriter::LedLineWriter(QImage& target, const QString& family, int pixelSize, const QColor& colour)
    : m_painter(&target), m_font(ledFont(family, pixelSize)), m_ascent(QFontMetrics(m_font).ascent()),
      m_fixedCells(hasFixedCellAdvances(family)), m_halfEm(std::max(1, pixelSize) / 2)
{
    m_painter.setFont(m_font);
    m_painter.setPen(colour);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
}

void LedLineWriter::drawLine(const GbkCharacter* first, int count, int x, int top)
{
    if (count <= 0)
        return;
    const int baseline = top + m_ascent;
    if (m_fixedCells) {
        // Half an em per byte, character by character: the Windows face's advances.
        const int right = m_painter.device()->width();
        // Characters starting past the image's right edge are not drawn.
        for (int i = 0; i < count && x < right; ++i) {
            const GbkCharacter& ch = first[i];
            if (!isBlankOrControl(ch.text))
                m_painter.drawText(QPoint(x, baseline), ch.text);
            x += ch.bytes * m_halfEm;
        }
        return;
    }
    QString line;
    for (int i = 0; i < count; ++i) {
        const GbkCharacter& ch = first[i];
        line += isBlankOrControl(ch.text) ? QStringLiteral(" ") : ch.text;
    }
    m_painter.drawText(QPoint(x, baseline), line);
}

void LedLineWriter::drawLine(const GbkText& text, int x, int top)
{
    drawLine(text.characters.data(), int(text.characters.size()), x, top);
}

} // namespace dotsign
