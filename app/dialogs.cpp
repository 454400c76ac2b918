/*
 * Implements Dialogs with Qt's standard message boxes and file dialog, each titled with the
 * application title. question makes No the default button, so Enter answers No. error falls back
 * to the application title when no caption is given. success builds its box through
 * makeSuccessBox, so the same box can also be built and inspected without running it.
 */
#include "app/dialogs.h"

#include "app/apptitle.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace dotsign {

bool WidgetDialogs::question(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, applicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void WidgetDialogs::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, applicationTitle(), text, QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> makeSuccessBox(QWidget* parent, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, applicationTitle(), text,
                                             QMessageBox::Yes, parent);
    box->setDefaultButton(QMessageBox::Yes);
    return box;
}

void WidgetDialogs::success(QWidget* parent, const QString& text)
{
    makeSuccessBox(parent, text)->exec();
}

void WidgetDialogs::error(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox::critical(parent, caption.isEmpty() ? applicationTitle() : caption, text, QMessageBox::Ok);
}

int WidgetDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}

QString WidgetDialogs::openFileName(QWidget* parent, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), dir, filter);
}

} // namespace dotsign
