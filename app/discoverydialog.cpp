/*
 * Runs display discovery as a modal dialog: once shown it starts autoSearch, which takes the
 * serial ports and then the typed network addresses and probes each in turn until one answers.
 * While a scan runs, m_scanning blocks closing, rejecting and a second scan, and the buttons and
 * address entry are disabled. Each probe writes its port into the project's serial settings and
 * re-resolves the context's transport before sending the discovery frame, so afterwards the last
 * probed port, the found one when there is one, stays selected. The context's connect timeout is
 * shortened for the scan and put back afterwards.
 */
#include "app/discoverydialog.h"

#include "app/devicecontext.h"
#include "app/portdialog.h"
#include "project/linksettings.h"
#include "project/projectfile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace dotsign {

namespace {

// A listed server that does not answer at all is given up sooner than a link
// the operator chose.
constexpr int kProbeConnectTimeoutMs = 2000;

} // namespace

DiscoveryDialog::DiscoveryDialog(DeviceContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DiscoveryDialog"));
    setWindowTitle(tr("查找显示屏"));
    m_label = new QLabel(this);
    m_label->setMinimumWidth(320);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_addresses = new QLineEdit(m_context.state.screen.searchAddresses, this);
    m_addresses->setObjectName(QStringLiteral("searchAddresses"));
    m_addresses->setPlaceholderText(QStringLiteral("tcp://192.168.1.20:4001 rfc2217://192.168.1.21:2217"));
    m_addresses->setToolTip(tr("串口之后再探测的网络地址，用空格分开"));
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(tr("网络地址"), this));
    addressRow->addWidget(m_addresses, 1);
    m_search = new QPushButton(tr("自动查找"), this);
    m_manual = new QPushButton(tr("手动配置"), this);
    m_close = new QPushButton(tr("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_search, m_manual, m_close})
        buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_label);
    v->addWidget(m_progress);
    v->addLayout(addressRow);
    v->addLayout(buttons);
    connect(m_search, &QPushButton::clicked, this, &DiscoveryDialog::autoSearch);
    connect(m_manual, &QPushButton::clicked, this, &DiscoveryDialog::manualConfig);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// The zero-delay timer runs the scan from the event loop after showEvent returns; every showing of
// the dialog starts a new scan.
void DiscoveryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The scan starts by itself once the dialog is on the screen.
    QTimer::singleShot(0, this, &DiscoveryDialog::autoSearch);
}

void DiscoveryDialog::reject()
{
    if (!m_scanning)
        QDialog::reject();
}

// The window's close button is ignored during a scan, the same way reject is.
void DiscoveryDialog::closeEvent(QCloseEvent* event)
{
    if (m_scanning)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void DiscoveryDialog::autoSearch()
{
    if (m_scanning)
        return;
    // Reading networkAddresses also saves a changed address entry. With neither ports nor
    // addresses the scan reports no serial port and emits scanFinished(false) without touching the
    // link.
    const QStringList ports = m_context.portNames() + networkAddresses();
    if (ports.isEmpty()) {
        m_label->setText(tr("电脑可能没有串口请检查后再操作。"));
        emit scanFinished(false);
        return;
    }
    m_scanning = true;
    // Closing or a second scan inside a reply wait would pull the port away.
    for (QPushButton* b : {m_search, m_manual, m_close})
        b->setEnabled(false);
    m_addresses->setEnabled(false);
    // std::exchange puts in the shorter probe timeout and keeps the previous value, which is
    // restored after the loop whether or not a card was found.
    const int connectTimeout = std::exchange(m_context.connectTimeoutMs, kProbeConnectTimeoutMs);
    m_context.startCommand();
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    bool found = false;
    // The loop stops at the first port that probe reports as found, so later ports are never
    // opened.
    for (int i = 0; i < ports.size() && !found; ++i)
        found = probe(ports, i);
    if (!found) {
        m_progress->setValue(100);
        m_label->setText(tr("没有找到显示屏,请检查硬件和通讯线。"));
    }
    m_context.connectTimeoutMs = connectTimeout;
    for (QPushButton* b : {m_search, m_manual, m_close})
        b->setEnabled(true);
    m_addresses->setEnabled(true);
    m_scanning = false;
    m_context.statusChanged();
    emit scanFinished(found);
}

bool DiscoveryDialog::probe(const QStringList& ports, int i)
{
    const QString& port = ports.at(i);
    // Each probe advances the bar by 100 / count in integer division: with 3 ports it moves 33
    // each time and stands at 99 after all three, which is why a failed scan sets 100 itself.
    m_progress->setValue(m_progress->value() + 100 / static_cast<int>(ports.size()));
    // The receive buffer and the reply state are cleared so that nothing left from the previous
    // port counts as this port's answer.
    m_context.link.resetReceive();
    m_context.link.replyState = 0;
    // A failure from selectPort is shown but does not stop the probe; resolvePort then points the
    // transport at the port, starting the virtual card when the port names it.
    m_context.report(this, selectPort(m_context.state, ports, port, true));
    m_context.state.serial.portName = port;
    m_context.resolvePort();
    m_label->setText(tr("探测%1......").arg(portDisplayName(port)));
    if (m_context.connection->transport().isOpen())
        return false;
    if (!m_context.connection->sendDiscoveryProbe())
        return false;
    m_progress->setValue(100);
    m_label->setText(tr("已经找到显示屏在%1").arg(portDisplayName(port)));
    return true;
}

// The addresses as typed, kept with the screen's link settings when they
// changed; words that are not network addresses are not probed.
QStringList DiscoveryDialog::networkAddresses()
{
    // simplified trims and collapses whitespace before the comparison, so only a real change to
    // the entry writes the project keys.
    ScreenRecord& s = m_context.state.screen;
    const QString typed = m_addresses->text().simplified();
    if (typed != s.searchAddresses) {
        s.searchAddresses = typed;
        m_context.report(this, writeDefaultProjectKeys(m_context.state, {s.searchAddresses}));
    }
    QStringList addresses;
    for (const LinkAddress& a : searchAddressList(typed))
        addresses << a.text();
    return addresses;
}

// Runs the port settings dialog, then stores the link settings the state holds and refreshes the
// status panels; a failed store is shown as an error box.
void DiscoveryDialog::manualConfig()
{
    ProjectState& state = m_context.state;
    runPortSettings(m_context, this);
    m_context.report(this, storeLinkSettings(state, false));
    m_context.statusChanged();
}

} // namespace dotsign
