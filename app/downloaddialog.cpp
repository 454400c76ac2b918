/*
 * Drives the program download and its progress window. startDownload checks for ports, starts the
 * command, selects program 1, runs the pre-flight and confirmation steps, then sends through the
 * context's connection while a DownloadObserver forwards program starts and byte progress to
 * DownloadProgress. DownloadProgress keeps an estimated stream size per program and recomputes the
 * bar and the time labels from remainingSendMs on every update, replacing a program's estimate
 * with its real size when that program starts. downloadOutcome turns the SendResult into the
 * status bar line.
 */
#include "app/downloaddialog.h"

#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/findingsdialog.h"
#include "app/mainwindow.h"
#include "app/sendestimate.h"
#include "download/download.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace dotsign {

namespace {

// One entry per program 1..programCount, with the count clamped into 0..kMaxPrograms, so a
// negative count gives an empty list; a program without a shape counts 0 bytes, so positions still
// match program numbers.
QList<qint64> streamSizes(const ProjectState& state)
{
    QList<qint64> sizes;
    for (int n = 1; n <= std::clamp(state.screen.programCount, 0, kMaxPrograms); ++n) {
        const auto shape = programShape(state, n);
        sizes << (shape ? shape->streamBytes() : 0);
    }
    return sizes;
}

} // namespace

QString downloadOutcome(const SendResult& result, int programs, int unanswered, qint64 ms)
{
    const Status& status = result.status;
    // A failed status takes precedence over the outcome: the line gives only the message and the
    // time taken, with no program count.
    if (!status)
        return DownloadProgress::tr("节目没有发送完：%1（用时%2）").arg(status.message, durationText(ms));
    const QString sent =
        DownloadProgress::tr("已发送%1个节目到显示屏，用时%2").arg(programs).arg(durationText(ms));
    switch (result.outcome()) {
    case SendOutcome::Done:
        return sent;
    case SendOutcome::Failed:
        return DownloadProgress::tr("控制卡没有应答：%1个节目都没有得到确认，用时%2")
            .arg(programs)
            .arg(durationText(ms));
    case SendOutcome::Unconfirmed:
        break;
    }
    // For an unconfirmed send the line names unanswered programs when the observer counted any,
    // otherwise the unacknowledged frames; with 2 unanswered of 4 programs it reads
    // "2个节目控制卡没有应答；已发送4个节目到显示屏，…".
    const QString missing = unanswered > 0
                                ? DownloadProgress::tr("%1个节目控制卡没有应答").arg(unanswered)
                                : DownloadProgress::tr("%1帧控制卡没有应答").arg(result.unacknowledged());
    return missing + DownloadProgress::tr("；") + sent;
}

DownloadProgress::DownloadProgress(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("DownloadProgress"));
    setWindowTitle(tr("节目信息下载进度"));
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("programCount"));
    m_count->setMinimumWidth(70);
    m_estimate = new QLabel(this);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_program = new QLabel(tr("正在下载节目%1").arg(1), status);
    m_program->setFixedWidth(200);
    m_program->setAlignment(Qt::AlignCenter);
    m_percent = new QLabel(QStringLiteral("1%"), status);
    m_percent->setFixedWidth(50);
    status->addWidget(m_program);
    status->addWidget(m_percent);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(m_bar, 1);
    barRow->addWidget(m_count);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(tr("完成进度"), this));
    v->addLayout(barRow);
    v->addWidget(m_estimate);
    v->addWidget(status);
    setFixedSize(380, 150);
}

// m_current starts at 0, so showEstimate counts the whole send as still ahead; an empty list shows
// "节目 0/0".
void DownloadProgress::begin(const QList<qint64>& streamBytes, int baudRate, bool classA)
{
    m_streamBytes = streamBytes;
    m_baudRate = baudRate;
    m_classA = classA;
    m_current = 0;
    // The first program is on its way from the start.
    m_count->setText(tr("节目 %1/%2").arg(m_streamBytes.isEmpty() ? 0 : 1).arg(m_streamBytes.size()));
    showEstimate(0);
}

// A program number outside the list leaves the estimates unchanged but still becomes the current
// program.
void DownloadProgress::programStarted(int program, qint64 totalBytes)
{
    // Rendering may have changed the program's height since the estimate.
    if (program >= 1 && program <= m_streamBytes.size())
        m_streamBytes[program - 1] = totalBytes;
    m_current = program;
    m_count->setText(tr("节目 %1/%2").arg(program).arg(m_streamBytes.size()));
    m_program->setText(tr("正在下载节目%1").arg(program));
    m_percent->clear();
    showEstimate(0);
}

void DownloadProgress::progress(qint64 done, qint64 total)
{
    // The percentage is for the current program only: 512 of 2048 bytes shows 25%. A zero total
    // leaves the previous text.
    if (total > 0)
        m_percent->setText(QStringLiteral("%1%").arg(done * 100 / total));
    showEstimate(done);
}

void DownloadProgress::finish()
{
    // The bar is filled without a new estimate, so the total shown is the bar's maximum in
    // milliseconds and nothing remains.
    m_bar->setValue(m_bar->maximum());
    m_estimate->setText(
        tr("预计总时间：%1    剩余时间：%2").arg(durationText(m_bar->maximum()), durationText(0)));
}

// The whole send in estimated milliseconds: what is behind fills the bar,
// what is ahead is the remaining time.
void DownloadProgress::showEstimate(qint64 done)
{
    // The total is estimated from the start of the send, the remainder from the current program
    // and its bytes done; capping the remainder at the total keeps the filled part from going
    // negative.
    const qint64 totalMs = remainingSendMs(m_streamBytes, m_baudRate, m_classA, 0, 0);
    const qint64 leftMs =
        std::min(totalMs, remainingSendMs(m_streamBytes, m_baudRate, m_classA, m_current, done));
    // The range has a floor of 1 so that an empty send still gives a valid bar, and a ceiling of
    // INT_MAX because QProgressBar takes int.
    m_bar->setRange(0, static_cast<int>(std::clamp<qint64>(totalMs, 1, INT_MAX)));
    m_bar->setValue(static_cast<int>(std::clamp<qint64>(totalMs - leftMs, 0, m_bar->maximum())));
    m_estimate->setText(
        tr("预计总时间：%1    剩余时间：%2").arg(durationText(totalMs), durationText(leftMs)));
}

void startDownload(DeviceContext& context, MainWindow& window, DownloadProgress& progress)
{
    ProjectState& state = context.state;
    // With no port at all the command ends with a message before startCommand runs.
    if (context.portNames().isEmpty()) {
        context.dialogs.information(&window, DownloadProgress::tr("电脑可能没有串口请检查后再操作。"));
        return;
    }
    context.startCommand();
    if (state.screen.programCount > 0) {
        state.currentProgram = 1;
        window.showCurrentProgramInTree();
        window.selectTreeNode(window.tree());
    }
    if (!confirmPreflight(context, window))
        return;
    if (!confirmSendQuestion(context, &window))
        return;
    // downloadProject needs the planes, so without them the send is reported as failed both in the
    // status bar and in an error box, before any guard is taken.
    if (!context.planes) {
        window.showOutcome(downloadOutcome(SendResult{Status::failure(sendFailedMessage()), {}, {}},
                                           state.screen.programCount, 0, 0));
        context.dialogs.error(&window, QString(), sendFailedMessage());
        return;
    }
    // The guard is taken only after every check and question, so a cancelled question or a failed
    // check leaves the shared enabled state untouched.
    DeviceCommandsGuard guard(context.commands);
    progress.begin(streamSizes(state), state.serial.baudRate, isCardClassA(state.screen.cardModel));
    if (!progress.isVisible())
        progress.show();
    DownloadObserver observer;
    observer.programStarted = [&progress](int n, qint64 total) { progress.programStarted(n, total); };
    observer.progress = [&progress](qint64 done, qint64 total) { progress.progress(done, total); };
    int unanswered = 0;
    // Each note carrying the no-reply message counts as one unanswered program for
    // downloadOutcome; every note is also shown through report.
    observer.note = [&](const Status& note) {
        if (note.message == noReplyMessage())
            ++unanswered;
        context.report(&window, note);
    };
    // The zone records and bitmaps the render works out go into the project
    // as each program is rendered, as the layout view and the next save expect.
    RenderWriteBack writeBack(state, observer.note);
    observer.rendered = writeBack.hook();
    QElapsedTimer took;
    took.start();
    // The connection runs the send and hands downloadProject a sink to write into; notes from the
    // connection pass through the same counter.
    const SendResult sent = context.connection->download(
        [&](DownloadSink& sink) { return downloadProject(state, *context.planes, sink, observer); },
        observer.note);
    const Status& st = sent.status;
    // Only a successful send fills the bar; the window is hidden either way before the outcome is
    // shown, and a failure adds an error box with the status's caption.
    if (st)
        progress.finish();
    progress.hide();
    window.showOutcome(downloadOutcome(sent, state.screen.programCount, unanswered, took.elapsed()));
    if (!st)
        context.dialogs.error(&window, st.caption, st.message);
}

} // namespace dotsign
