#include "app/levelbox.h"

#include "app/lightdialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

namespace dotsign {

BrightnessLevelBox::BrightnessLevelBox(int level, QWidget* parent) : QComboBox(parent)
{
    addItems(brightnessLevelNames());
    // A stored level outside 1..200 shows the nearest one.
    setCurrentIndex(std::clamp(level, 1, int(count())) - 1);
}

void BrightnessLevelBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() != 1 || !text.front().isDigit() || event->modifiers() & ~Qt::KeypadModifier) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Digits typed in quick succession make one number, as a search would.
    if (!m_sinceKey.isValid() || m_sinceKey.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_sinceKey.start();
    m_typed += text;
    // A number past 200 starts again with this digit.
    if (!selectTyped()) {
        m_typed = text;
        selectTyped();
    }
    event->accept();
}

bool BrightnessLevelBox::selectTyped()
{
    const int typed = m_typed.toInt();
    if (typed < 1 || typed > count())
        return false;
    setCurrentIndex(typed - 1);
    return true;
}

} // namespace dotsign
