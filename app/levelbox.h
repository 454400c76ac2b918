#pragma once
// The brightness level box, 1 (darkest) .. 200 (brightest). Typing digits
// selects the level typed: "20" is level 20, not the first item that starts
// with "20" after the current one (which a plain combo box would pick,
// landing on "200(最亮)").

#include <QComboBox>
#include <QElapsedTimer>

namespace dotsign {

class BrightnessLevelBox : public QComboBox
{
    Q_OBJECT
public:
    // Shows `level`, held to 1..200.
    explicit BrightnessLevelBox(int level, QWidget* parent = nullptr);
    int level() const { return currentIndex() + 1; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool selectTyped();

    QString m_typed;
    QElapsedTimer m_sinceKey;
};

} // namespace dotsign
