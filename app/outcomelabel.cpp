/*
 * Keeps the full outcome text and shows a copy cut at the end to the label's content width. The
 * copy is redone for each new text and each resize. The size hints ask for the text's full width,
 * capped at the maximum. They accept eight wide characters as the least.
 */
#include "app/outcomelabel.h"

#include <algorithm>

namespace dotsign {

namespace {

// Room left at the least for the beginning of the line: a few characters.
constexpr int kLeastCharacters = 8;

} // namespace

OutcomeLabel::OutcomeLabel(int maxWidth, QWidget* parent) : QLabel(parent), m_maxWidth(maxWidth)
{
    setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void OutcomeLabel::setOutcome(const QString& text, const QString& tip)
{
    m_full = text;
    setToolTip(tip);
    // updateGeometry makes the layout read the hints again for the new text before fitting.
    updateGeometry();
    fit();
}

QSize OutcomeLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // For example, a text 300 px wide under a 250 px limit asks for 250.
    const int text = fontMetrics().horizontalAdvance(m_full) + m.left() + m.right();
    return {std::min(text, m_maxWidth), QLabel::sizeHint().height()};
}

QSize OutcomeLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const int least =
        fontMetrics().horizontalAdvance(QChar(0x6D4B)) * kLeastCharacters + m.left() + m.right();
    // An empty text asks for no width. A short text never asks for more than its own width.
    return {m_full.isEmpty() ? 0 : std::min(least, sizeHint().width()), QLabel::minimumSizeHint().height()};
}

void OutcomeLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void OutcomeLabel::fit()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width()));
}

} // namespace dotsign
