#pragma once
// The about box "系统介绍".

#include <QDialog>

namespace dotsign {

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace dotsign
