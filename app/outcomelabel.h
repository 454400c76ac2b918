#pragma once
// The status bar's outcome line. The panels beside it (screen size, port,
// speed, user) keep their width; this line takes what is left, up to its
// own limit, and shortens its text from the end to fit, so the beginning,
// where what went wrong is said, stays in sight at any window width. The
// whole text is the tooltip's.

#include <QLabel>

namespace dotsign {

class OutcomeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit OutcomeLabel(int maxWidth, QWidget* parent = nullptr);

    // Shows `text` as far as it fits; `tip` is the tooltip.
    void setOutcome(const QString& text, const QString& tip);
    const QString& outcome() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString m_full;
    int m_maxWidth;
};

} // namespace dotsign
