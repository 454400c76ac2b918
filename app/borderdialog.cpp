/*
 * Sends the flowing-border switch to the sign. The checkbox chooses kBorderOn or kBorderOff, and
 * 发送 sends that value over the device context's connection. The result is emitted as status-bar
 * text and also reported through the context's dialogs. The send button is greyed out while the
 * call runs.
 */
#include "app/borderdialog.h"

#include "app/devicecontext.h"
#include "protocol/frames.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dotsign {

BorderDialog::BorderDialog(DeviceContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("BorderDialog"));
    setWindowTitle(tr("流水边框功能"));
    m_border = new QCheckBox(tr("选择带流水边框"), this);
    m_send = new QPushButton(tr("发送"), this);
    auto* close = new QPushButton(tr("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_border);
    v->addLayout(buttons);
    connect(m_send, &QPushButton::clicked, this, &BorderDialog::send);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void BorderDialog::send()
{
    m_send->setEnabled(false);
    const Status sent =
        m_context.connection->sendFlowingBorder(m_border->isChecked() ? kBorderOn : kBorderOff).status;
    m_send->setEnabled(true);
    if (!sent)
        emit outcome(tr("流水边框没有发送成功"));
    else
        emit outcome(m_border->isChecked() ? tr("流水边框已打开") : tr("流水边框已关闭"));
    // report opens an error box when the send failed, or an information box only when the status
    // carries a message.
    m_context.report(this, sent);
}

} // namespace dotsign
