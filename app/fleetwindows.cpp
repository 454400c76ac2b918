/*
 * Windows for a list of signs: a form for one sign, a one-level brightness picker, a progress
 * window for sending the project to several signs, and the list window that ties them together.
 * SignListWindow loads the list from the path SignList::pathFor derives from the project file and
 * shows it in a table. It adds, edits, removes, commands or sends to the selected rows, and each
 * change is saved at once before the table is refilled. Commands run to completion inside
 * commandSigns with the buttons and the context's commands disabled. A send opens a
 * FleetSendWindow, which renders the project once, drives a FleetSend, shows progress for each
 * sign, and hands the outcomes back through its finished signal.
 */
#include "app/fleetwindows.h"

#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/levelbox.h"
#include "app/lightdialog.h"
#include "app/mainwindow.h"
#include "app/portaddressbox.h"
#include "render/ledplanes.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace dotsign {

namespace {

// Milliseconds become seconds with one decimal: 1500 gives "1.5 秒".
QString seconds(qint64 ms)
{
    return QCoreApplication::translate("FleetWindows", "%1 秒").arg(QString::number(ms / 1000.0, 'f', 1));
}

QString stateText(SignOutcome::State state)
{
    switch (state) {
    case SignOutcome::Waiting:
        return QCoreApplication::translate("FleetWindows", "等待");
    case SignOutcome::Sending:
        return QCoreApplication::translate("FleetWindows", "正在发送");
    case SignOutcome::Done:
        return QCoreApplication::translate("FleetWindows", "完成");
    case SignOutcome::Unconfirmed:
        return QCoreApplication::translate("FleetWindows", "未确认");
    case SignOutcome::Failed:
        return QCoreApplication::translate("FleetWindows", "失败");
    case SignOutcome::Cancelled:
        return QCoreApplication::translate("FleetWindows", "已取消");
    }
    // Reached only for a value outside the enum; the cell is then left blank.
    return QString();
}

QTableWidgetItem* item(const QString& text)
{
    // Cells are read-only; every change to a sign goes through SignEditDialog and the list.
    auto* i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

} // namespace

// ---- one sign's form

class SignEditDialog::Fields
{
public:
    // Created without a parent. Adding them to the form, which goes into the dialog's layout,
    // makes the dialog their parent.
    QLineEdit* name = new QLineEdit;
    QLineEdit* link = new QLineEdit;
    QComboBox* cardClass = new QComboBox;
    QSpinBox* address = new QSpinBox;
    QComboBox* baud = new QComboBox;
    QLineEdit* groups = new QLineEdit;
};

SignEditDialog::SignEditDialog(const Sign& sign, QWidget* parent)
    : QDialog(parent), m_fields(std::make_unique<Fields>())
{
    setObjectName(QStringLiteral("signEditDialog"));
    setWindowTitle(tr("显示屏"));
    Fields& f = *m_fields;
    f.name->setObjectName(QStringLiteral("signName"));
    f.link->setObjectName(QStringLiteral("signLink"));
    f.link->setPlaceholderText(QStringLiteral("/dev/ttyUSB0, tcp://192.168.1.20:4001, rfc2217://…"));
    f.cardClass->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Card addresses are limited to 1..128.
    f.address->setRange(1, 128);
    for (int b : kBaudRates)
        f.baud->addItem(QString::number(b), b);
    f.name->setText(sign.name);
    f.link->setText(portDisplayName(sign.link));
    // A card class other than A, B or C matches no entry, and the box stays on its first item,
    // "A".
    f.cardClass->setCurrentText(QString(QLatin1Char(sign.cardClass)));
    f.address->setValue(sign.address);
    // A baud rate missing from the list makes findData return -1, so the first rate is chosen.
    f.baud->setCurrentIndex(std::max(0, f.baud->findData(sign.baudRate)));
    f.groups->setText(sign.groups.join(QStringLiteral(", ")));
    auto* form = new QFormLayout;
    form->addRow(tr("名称"), f.name);
    form->addRow(tr("连接"), f.link);
    form->addRow(tr("控制卡类型"), f.cardClass);
    form->addRow(tr("地址"), f.address);
    form->addRow(tr("波特率"), f.baud);
    form->addRow(tr("组（用逗号分开）"), f.groups);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SignEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SignEditDialog::~SignEditDialog() = default;

Sign SignEditDialog::sign() const
{
    const Fields& f = *m_fields;
    Sign s;
    // The sign is built fresh from the fields on each call; accept() calls it to check the entries
    // before the dialog closes.
    s.name = f.name->text().trimmed();
    // Links are stored in one form whatever language they were typed in.
    s.link =
        readTypedLink(f.link->text(), portNamesWithVirtualSign(), nullptr).value_or(f.link->text().trimmed());
    // The box only ever holds A, B or C, so the first character is the class.
    s.cardClass = f.cardClass->currentText().at(0).toLatin1();
    s.address = f.address->value();
    s.baudRate = f.baud->currentData().toInt();
    // Either an ASCII or a full-width comma separates groups. Blanks and repeats are dropped: "a,
    // b，a, " gives a and b.
    for (const QString& g : f.groups->text().split(QRegularExpression(QStringLiteral("[,，]"))))
        if (!g.trimmed().isEmpty() && !s.groups.contains(g.trimmed()))
            s.groups.append(g.trimmed());
    return s;
}

void SignEditDialog::accept()
{
    QString reason;
    // A link that fails to read but gives no reason goes on to the list's own check of the whole
    // sign.
    if (!readTypedLink(m_fields->link->text(), portNamesWithVirtualSign(), &reason) && !reason.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), reason);
        return;
    }
    if (const QString why = SignList::problem(sign()); !why.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), why);
        return;
    }
    QDialog::accept();
}

// ---- the brightness for many

FleetBrightnessDialog::FleetBrightnessDialog(int level, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fleetBrightnessDialog"));
    setWindowTitle(tr("调亮度"));
    m_level = new BrightnessLevelBox(level, this);
    m_level->setObjectName(QStringLiteral("brightnessLevel"));
    auto* form = new QFormLayout;
    form->addRow(tr("亮度"), m_level);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int FleetBrightnessDialog::level() const
{
    // The box's indexes count from 0 and levels count from 1, so index 0 is level 1.
    return m_level->currentIndex() + 1;
}

// ---- the send to many

FleetSendWindow::FleetSendWindow(DeviceContext& context, const QList<Sign>& signs, QWidget* parent)
    : QDialog(parent), m_context(context), m_signs(signs)
{
    setObjectName(QStringLiteral("fleetSendWindow"));
    setWindowTitle(tr("发送到多块显示屏"));
    // Row i is sign i. Every FleetSend signal and outcomes() is indexed by the same number.
    m_table = new QTableWidget(static_cast<int>(signs.size()), 6, this);
    m_table->setObjectName(QStringLiteral("fleetProgress"));
    m_table->setHorizontalHeaderLabels(
        {tr("显示屏"), tr("连接"), tr("进度"), tr("预计"), tr("剩余"), tr("结果")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < signs.size(); ++i) {
        m_table->setItem(i, 0, item(signs.at(i).name));
        m_table->setItem(i, 1, item(portDisplayName(signs.at(i).link)));
        auto* bar = new QProgressBar;
        // Progress is kept in thousandths so large sends still move the bar smoothly.
        bar->setRange(0, 1000);
        bar->setValue(0);
        m_table->setCellWidget(i, 2, bar);
        for (int c = 3; c < 6; ++c)
            m_table->setItem(i, c, item(QString()));
        m_table->item(i, 5)->setText(stateText(SignOutcome::Waiting));
        // There is one clock per row, started when that sign starts.
        m_clocks.append(QElapsedTimer());
    }
    m_summary = new QLabel(this);
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelFleetSend"));
    connect(m_cancel, &QPushButton::clicked, this, &FleetSendWindow::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(m_summary, 1);
    row->addWidget(m_cancel);
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("fleetDetails"));
    m_details->setReadOnly(true);
    m_details->setPlaceholderText(tr("每块显示屏发送结束后，这里显示它的完整结果，可以选中复制。"));
    m_details->setMaximumHeight(110);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_details);
    layout->addLayout(row);
    // The height grows by 32 per sign up to 12 signs: 3 signs give 326, and 20 signs give the same
    // as 12, 614.
    resize(760, 230 + 32 * static_cast<int>(std::min<qsizetype>(signs.size(), 12)));
}

FleetSendWindow::~FleetSendWindow() = default;

// The project is rendered once into a shared, read-only ScreenContent that every sign's send uses.
// It uses the context's planes when there are any and a local set otherwise. Messages from
// rendering replace the "sending" text in the summary. The FleetSend is connected before start(),
// so no signal is emitted before its handler exists.
bool FleetSendWindow::start()
{
    QStringList notes;
    LedPlanes ownPlanes;
    LedPlanes& planes = m_context.planes ? *m_context.planes : ownPlanes;
    const NoteFunction note = [&notes](const Status& s) { notes.append(s.message); };
    RenderWriteBack writeBack(m_context.state, note);
    auto project = std::make_shared<const ScreenContent>(
        renderScreen(m_context.state, planes, note, writeBack.hook()).content);
    m_send = std::make_unique<FleetSend>(project, m_signs, m_context.virtualSign.resolver());
    for (int i = 0; i < m_signs.size(); ++i)
        m_table->item(i, 3)->setText(seconds(m_send->outcomes().at(i).estimateMs));
    connect(m_send.get(), &FleetSend::signStarted, this, [this](int i) {
        m_clocks[i].start();
        m_table->item(i, 5)->setText(stateText(SignOutcome::Sending));
    });
    connect(m_send.get(), &FleetSend::signProgress, this, &FleetSendWindow::showProgress);
    connect(m_send.get(), &FleetSend::signFinished, this, &FleetSendWindow::showEnd);
    connect(m_send.get(), &FleetSend::finished, this, &FleetSendWindow::allEnded);
    m_summary->setText(notes.isEmpty() ? tr("正在发送到 %1 块显示屏…").arg(m_signs.size())
                                       : notes.join(QLatin1Char('\n')));
    m_send->start();
    return true;
}

void FleetSendWindow::showProgress(int sign, qint64 done, qint64 total)
{
    auto* bar = static_cast<QProgressBar*>(m_table->cellWidget(sign, 2));
    // 300 of 1200 bytes gives 250 thousandths. A total of zero shows the bar full.
    bar->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
    // What is left of the estimate, in proportion to the bytes still to go.
    const qint64 estimate = m_send->outcomes().at(sign).estimateMs;
    // With an 8000 ms estimate and 900 of 1200 bytes done, 8000 × 300 / 1200 = 2000 ms is left,
    // shown as "2.0 秒".
    const qint64 left = total > 0 ? estimate * (total - done) / total : 0;
    m_table->item(sign, 4)->setText(seconds(left));
}

void FleetSendWindow::showEnd(int sign)
{
    const SignOutcome& o = m_send->outcomes().at(sign);
    auto* bar = static_cast<QProgressBar*>(m_table->cellWidget(sign, 2));
    // A failed or unconfirmed sign's bar is scaled down to the share of sent frames the card
    // acknowledged: bar 800, 10 sent, 6 acknowledged gives 480.
    if (o.state == SignOutcome::Done)
        bar->setValue(1000);
    else if (o.frames.sent > 0 && o.unacknowledged() > 0)
        // The bar shows what the card confirmed, not what went out.
        bar->setValue(static_cast<int>(qint64(bar->value()) * o.frames.acknowledged / o.frames.sent));
    m_table->item(sign, 4)->setText(QStringLiteral("—"));
    // The result says how long the sign took.
    QString text = stateText(o.state) + QStringLiteral("（%1）").arg(seconds(o.elapsedMs));
    // A cancelled sign shows no message in its cell. Newlines become spaces so the cell stays on
    // one line, and the full message goes to the tooltip.
    if (!o.message.isEmpty() && o.state != SignOutcome::Cancelled)
        text += QStringLiteral("：") + QString(o.message).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_table->item(sign, 5)->setText(text);
    m_table->item(sign, 5)->setToolTip(o.message);
    // The details box is rebuilt from all outcomes each time, not appended to.
    showDetails();
}

void FleetSendWindow::showDetails()
{
    QStringList lines;
    for (const SignOutcome& o : m_send->outcomes()) {
        // Only signs that have ended are listed.
        if (o.state == SignOutcome::Waiting || o.state == SignOutcome::Sending)
            continue;
        lines << QStringLiteral("%1：%2（%3）%4")
                     .arg(o.name, stateText(o.state), seconds(o.elapsedMs), o.message);
    }
    m_details->setPlainText(lines.join(QLatin1Char('\n')));
}

void FleetSendWindow::allEnded()
{
    m_summary->setText(fleetSendSummary(m_send->outcomes()));
    // After the end, the same button closes the window, since reject() no longer finds a running
    // send.
    m_cancel->setText(tr("关闭"));
    emit finished();
}

QString FleetSendWindow::summary() const
{
    return m_summary->text();
}

// Waiting, sending, failed and cancelled signs all count as not done. Example: 5 outcomes, 3 Done
// and 1 Unconfirmed give "失败或取消 1 块，未确认 1 块（请查看显示屏），完成 3 块。". An empty list gives "0 块显示屏全部完成。".
QString fleetSendSummary(const QList<SignOutcome>& outcomes)
{
    int done = 0;
    int unconfirmed = 0;
    for (const SignOutcome& o : outcomes) {
        done += o.state == SignOutcome::Done;
        unconfirmed += o.state == SignOutcome::Unconfirmed;
    }
    const auto notDone = static_cast<int>(outcomes.size()) - done - unconfirmed;
    if (notDone == 0 && unconfirmed == 0)
        return FleetSendWindow::tr("%1 块显示屏全部完成。").arg(done);
    // What went wrong leads.
    QStringList parts;
    if (notDone > 0)
        parts << FleetSendWindow::tr("失败或取消 %1 块").arg(notDone);
    if (unconfirmed > 0)
        parts << FleetSendWindow::tr("未确认 %1 块（请查看显示屏）").arg(unconfirmed);
    parts << FleetSendWindow::tr("完成 %1 块").arg(done);
    return parts.join(FleetSendWindow::tr("，")) + FleetSendWindow::tr("。");
}

void FleetSendWindow::reject()
{
    if (m_send && m_send->isRunning()) {
        // The button is disabled while the send winds down and comes back on FleetSend::finished.
        // Pressing it again then closes the window.
        m_send->cancel(); // the lines stop before their next frame; the window stays until they have
        m_cancel->setEnabled(false);
        connect(m_send.get(), &FleetSend::finished, this, [this] { m_cancel->setEnabled(true); });
        return;
    }
    QDialog::reject();
}

// ---- the sign list

SignListWindow::SignListWindow(DeviceContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("signListWindow"));
    setWindowTitle(tr("显示屏列表"));
    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("signTable"));
    m_table->setHorizontalHeaderLabels(
        {tr("名称"), tr("连接"), tr("控制卡类型"), tr("地址"), tr("波特率"), tr("组")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &SignListWindow::editSign);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("signGroup"));
    m_group->setPlaceholderText(tr("选择一组"));
    m_group->setMinimumContentsLength(12);
    // activated fires only for the operator's choice, not for setCurrentIndex, so filling the box
    // selects nothing.
    connect(m_group, &QComboBox::activated, this, &SignListWindow::chooseGroup);
    // A selection made by hand is no longer the group the box names.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // m_choosingGroup is set only while chooseGroup changes the selection, so the group it
        // picked stays shown.
        if (!m_choosingGroup)
            m_group->setCurrentIndex(-1);
    });
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(tr("组"), this));
    groupRow->addWidget(m_group);
    groupRow->addStretch(1);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_results = new QLabel(this);
    m_results->setObjectName(QStringLiteral("signResults"));
    m_results->setWordWrap(true);
    m_results->setTextFormat(Qt::PlainText);
    m_results->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* buttons = new QHBoxLayout;
    // The order matters: reload() and setBusy() treat indexes 0–2 (add, edit, remove) as needing a
    // readable list. Test, send and the command button, appended last, do not.
    const std::pair<QString, void (SignListWindow::*)()> actions[] = {
        {tr("添加"), &SignListWindow::addSign},
        {tr("编辑"), &SignListWindow::editSign},
        {tr("删除"), &SignListWindow::removeSign},
        {tr("通讯测试"), &SignListWindow::testSigns},
        {tr("发送到所选"), &SignListWindow::sendToChosen},
    };
    for (const auto& [caption, run] : actions) {
        auto* b = new QPushButton(caption, this);
        connect(b, &QPushButton::clicked, this, run);
        buttons->addWidget(b);
        m_buttons.append(b);
    }
    buttons->addWidget(createCommandButton());
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groupRow);
    layout->addWidget(m_table);
    layout->addWidget(m_message);
    layout->addWidget(m_results);
    layout->addLayout(buttons);
    resize(720, 360);
}

SignListWindow::~SignListWindow()
{
    if (m_sendWindow) {
        // Disconnecting first keeps the destroyed handler from calling setBusy on this
        // half-destroyed window. The commands that the send disabled are re-enabled here instead.
        disconnect(m_sendWindow, nullptr, this, nullptr);
        delete m_sendWindow;
        m_context.commands.enableAll();
    }
}

void SignListWindow::reload()
{
    Status error;
    // An unreadable file leaves an empty list, shows the error and disables add, edit and remove.
    const auto list = SignList::load(SignList::pathFor(m_context.state.projectFilePath), &error);
    m_readable = list.has_value();
    m_list = list.value_or(SignList());
    m_message->setText(m_readable ? QString() : error.message);
    for (int b = 0; b < 3; ++b)
        m_buttons[b]->setEnabled(m_readable);
    fill();
}

void SignListWindow::fill()
{
    const QList<Sign> signs = m_list.signs();
    m_table->setRowCount(static_cast<int>(signs.size()));
    for (int i = 0; i < signs.size(); ++i) {
        const Sign& s = signs.at(i);
        m_table->setItem(i, 0, item(s.name));
        m_table->setItem(i, 1, item(portDisplayName(s.link)));
        m_table->setItem(i, 2, item(QString(QLatin1Char(s.cardClass))));
        m_table->setItem(i, 3, item(QString::number(s.address)));
        m_table->setItem(i, 4, item(QString::number(s.baudRate)));
        m_table->setItem(i, 5, item(s.groups.join(QStringLiteral(", "))));
    }
    fillGroups();
    showLatest();
}

void SignListWindow::fillGroups()
{
    m_group->clear(); // the placeholder shows: the table's selection was not kept
    // The "全部" entry has no data. chooseGroup reads that empty data as "every sign".
    m_group->addItem(tr("全部"));
    QStringList groups;
    for (const Sign& s : m_list.signs())
        for (const QString& g : s.groups)
            if (!groups.contains(g))
                groups.append(g);
    for (const QString& g : groups)
        m_group->addItem(g, g);
    m_group->setCurrentIndex(-1);
}

void SignListWindow::chooseGroup(int index)
{
    if (index < 0 || index >= m_group->count())
        return;
    const QString group = m_group->itemData(index).toString();
    const QList<Sign> signs = m_list.signs();
    m_choosingGroup = true;
    m_table->clearSelection();
    for (int row = 0; row < signs.size(); ++row) {
        // An empty group selects every row.
        if (group.isEmpty() || signs.at(row).groups.contains(group))
            m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Clearing and reselecting rows fires selectionChanged, which the flag above silences, and the
    // index is set again to keep the group shown.
    m_group->setCurrentIndex(index);
    m_choosingGroup = false;
}

// Rows map to m_list.signs() by position. This relies on fill() having written the table in the
// list's order.
QList<Sign> SignListWindow::chosen() const
{
    QList<Sign> signs;
    const QList<Sign> all = m_list.signs();
    for (int row = 0; row < all.size(); ++row)
        if (m_table->selectionModel()->isRowSelected(row, QModelIndex()))
            signs.append(all.at(row));
    return signs;
}

bool SignListWindow::store()
{
    const Status saved = m_list.save(SignList::pathFor(m_context.state.projectFilePath));
    if (!saved) {
        m_context.report(this, saved);
        // After a failed save the in-memory change is dropped by reloading what is on disk.
        reload(); // what is on disk is what the window shows
        return false;
    }
    fill();
    return true;
}

void SignListWindow::addSign()
{
    Sign blank;
    blank.link = m_context.state.serial.portName;
    SignEditDialog dialog(blank, this);
    // A refused add reopens the same dialog with the entries kept, so the operator can correct
    // them. Cancel ends the loop with nothing added.
    while (m_context.dialogs.exec(dialog) == QDialog::Accepted) {
        const Status added = m_list.add(dialog.sign());
        if (added) {
            store();
            return;
        }
        m_context.dialogs.error(this, windowTitle(), added.message);
    }
}

void SignListWindow::editSign()
{
    const QList<Sign> signs = chosen();
    if (signs.size() != 1)
        return;
    SignEditDialog dialog(signs.first(), this);
    while (m_context.dialogs.exec(dialog) == QDialog::Accepted) {
        // The sign is replaced under its old name, so renaming it in the form works.
        const Status replaced = m_list.replace(signs.first().name, dialog.sign());
        if (replaced) {
            store();
            return;
        }
        m_context.dialogs.error(this, windowTitle(), replaced.message);
    }
}

void SignListWindow::removeSign()
{
    const QList<Sign> signs = chosen();
    if (signs.isEmpty())
        return;
    for (const Sign& s : signs)
        m_list.remove(s.name);
    store();
}

void SignListWindow::setBusy(bool busy)
{
    for (QPushButton* b : m_buttons)
        b->setEnabled(!busy && (m_readable || m_buttons.indexOf(b) >= 3));
    busy ? m_context.commands.disableAll() : m_context.commands.enableAll();
}

// The commands for the chosen signs, in a menu under one button: each goes
// to every chosen sign as the main window's command goes to the open
// project's sign.
QPushButton* SignListWindow::createCommandButton()
{
    auto* button = new QPushButton(tr("命令"), this);
    button->setObjectName(QStringLiteral("signCommands"));
    auto* menu = new QMenu(button);
    // Each entry's name becomes the action's object name. The lambdas capture this window, which
    // owns the menu through the button.
    const std::tuple<QString, const char*, std::function<void()>> commands[] = {
        {tr("开机"), "signPowerOn", [this] { sendPower(true); }},
        {tr("关机"), "signPowerOff", [this] { sendPower(false); }},
        {tr("调亮度..."), "signBrightness", [this] { sendBrightness(); }},
        {tr("校时"), "signClock", [this] { sendClock(); }},
    };
    for (const auto& [caption, name, run] : commands) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, run);
    }
    button->setMenu(menu);
    m_buttons.append(button);
    return button;
}

void SignListWindow::runCommand(const SignCommand& command)
{
    const QList<Sign> signs = chosen();
    if (signs.isEmpty())
        return;
    // commandSigns returns only when every sign has answered or failed. setBusy brackets it so
    // nothing else starts meanwhile.
    setBusy(true);
    const QList<SignOutcome> outcomes = commandSigns(signs, command, m_context.virtualSign.resolver());
    setBusy(false);
    noteOutcomes(outcomes);
}

void SignListWindow::noteOutcomes(const QList<SignOutcome>& outcomes)
{
    for (const SignOutcome& o : outcomes)
        m_latest[o.name] = QStringLiteral("%1：%2 %3").arg(o.name, stateText(o.state), o.message).trimmed();
    showLatest();
}

// One line per sign of the list, in its order: a newer result replaces the
// older one of the same sign, and signs not reached this time keep theirs.
void SignListWindow::showLatest()
{
    QStringList lines;
    // Results for names no longer in the list stay in m_latest but are not shown.
    for (const Sign& s : m_list.signs())
        if (m_latest.contains(s.name))
            lines << m_latest.value(s.name);
    m_results->setText(lines.join(QLatin1Char('\n')));
}

void SignListWindow::testSigns()
{
    runCommand(commTestCommand());
}

void SignListWindow::sendPower(bool on)
{
    runCommand(powerCommand(on));
}

// One level for day and night, from the brightness dialog's levels.
void SignListWindow::sendBrightness()
{
    if (chosen().isEmpty())
        return;
    // The dialog starts at the project's day brightness.
    FleetBrightnessDialog dialog(m_context.state.screen.dayBrightness, this);
    if (m_context.dialogs.exec(dialog) != QDialog::Accepted)
        return;
    runCommand(brightnessCommand(m_context.state.screen, static_cast<uint8_t>(dialog.level())));
}

void SignListWindow::sendClock()
{
    runCommand(clockCommand(m_context.clock, m_context.state.screen));
}

void SignListWindow::sendToChosen()
{
    const QList<Sign> signs = chosen();
    // Only one send window exists at a time.
    if (signs.isEmpty() || m_sendWindow)
        return;
    // Many signs deserve no less care than one.
    if (!confirmPreflight(m_context, this, m_findingChosen) || !confirmSendQuestion(m_context, this))
        return;
    m_sendWindow = new FleetSendWindow(m_context, signs, this);
    // The window deletes itself on close. Its destroyed signal clears the pointer and lifts the
    // busy state.
    m_sendWindow->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sendWindow, &QObject::destroyed, this, [this] {
        m_sendWindow = nullptr;
        setBusy(false);
    });
    connect(m_sendWindow, &FleetSendWindow::finished, this, [this] {
        // The outcomes are copied into the list's results before the window can be closed and
        // deleted.
        if (m_sendWindow && m_sendWindow->send()) {
            noteOutcomes(m_sendWindow->send()->outcomes());
            emit outcome(tr("发送到显示屏列表：%1").arg(m_sendWindow->summary()));
        }
    });
    setBusy(true);
    m_sendWindow->show();
    m_sendWindow->start();
}

QAction* createSignListCommand(MainWindow& window, DeviceContext& context)
{
    // One list window is made per action, parented to the main window and reused. Each trigger
    // reloads it, so it follows the project's current path.
    auto* action = new QAction(QCoreApplication::translate("FleetWindows", "显示屏列表"), &window);
    action->setObjectName(QStringLiteral("signListCommand"));
    auto* list = new SignListWindow(context, &window);
    // After a finding is shown, the main window comes in front of the list window.
    list->setFindingChosen([&window](const Finding& finding) {
        showFinding(window, finding);
        window.raise();
        window.activateWindow();
    });
    QObject::connect(list, &SignListWindow::outcome, &window, &MainWindow::showOutcome);
    QObject::connect(action, &QAction::triggered, list, [list] {
        list->reload();
        list->show();
        list->raise();
    });
    return action;
}

} // namespace dotsign
