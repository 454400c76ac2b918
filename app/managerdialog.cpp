/*
 * Asks for the administrator password. A picture sits beside a password field with confirm and
 * cancel buttons. Each showing clears and focuses the entry through prepare. confirm compares the
 * text with the current screen's password held by the shared DeviceContext. It accepts only on an
 * exact match; otherwise it shows a message and stays open.
 */
#include "app/managerdialog.h"

#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dotsign {

AdminPasswordDialog::AdminPasswordDialog(DeviceContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("AdminPasswordDialog"));
    setWindowTitle(tr("管理员使用的功能"));
    auto* picture = new QLabel(this);
    picture->setPixmap(boardPicture(64));
    m_entry = new QLineEdit(this);
    m_entry->setEchoMode(QLineEdit::Password);
    m_confirm = new QPushButton(tr("确认"), this);
    m_confirm->setDefault(true);
    auto* cancel = new QPushButton(tr("取消"), this);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("请输入登录密码"), this));
    right->addWidget(m_entry);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    auto* h = new QHBoxLayout(this);
    h->addWidget(picture);
    h->addLayout(right);
    // Fixing the size to the layout's size hint keeps the dialog from being resized.
    setFixedSize(sizeHint());

    connect(m_confirm, &QPushButton::clicked, this, &AdminPasswordDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AdminPasswordDialog::prepare()
{
    m_entry->clear();
    m_entry->setFocus();
}

void AdminPasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // prepare runs after the base showEvent, so the entry is cleared and focused on every showing.
    prepare();
}

void AdminPasswordDialog::confirm()
{
    // The match is exact, so case and spaces count. On a mismatch the dialog stays open with the
    // typed text still in place.
    if (m_entry->text() != m_context.state.screen.password) {
        m_context.dialogs.information(this, tr("密码错误,请重新录入。"));
        return;
    }
    accept();
}

} // namespace dotsign
