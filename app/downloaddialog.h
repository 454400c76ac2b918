#pragma once
// The program download as the operator starts it ("发送", "发送节目") and
// the progress window that stays on top while it runs.

#include "link/signconnection.h"
#include "project/status.h"

#include <QList>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace dotsign {

class DeviceContext;
class MainWindow;

// "节目信息下载进度": one bar for the whole send with "节目 2/4" beside it,
// the estimated total and remaining time, and in the status panels the
// program being sent and its percentage. The bar counts the estimated
// milliseconds of the whole send, the count the remaining time comes from,
// so the two always agree.
class DownloadProgress : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadProgress(QWidget* parent = nullptr);

    QProgressBar* bar() const { return m_bar; }
    QLabel* countLabel() const { return m_count; }
    QLabel* programPanel() const { return m_program; }
    QLabel* percentPanel() const { return m_percent; }
    QLabel* estimateLabel() const { return m_estimate; }

    // Starts a download of programs with these stream sizes.
    void begin(const QList<qint64>& streamBytes, int baudRate, bool classA);
    void programStarted(int program, qint64 totalBytes);
    void progress(qint64 done, qint64 total);
    // The last program has ended: the bar is full, nothing remains.
    void finish();

private:
    void showEstimate(qint64 done);

    QProgressBar* m_bar = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_program = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_estimate = nullptr;
    QList<qint64> m_streamBytes;
    int m_baudRate = 9600;
    bool m_classA = false;
    int m_current = 0;
};

// The status bar's line after a download: what went wrong first (where it
// stopped, or what the card left unanswered: `unanswered` programs whose end
// it did not acknowledge, else the frames), then how many programs went to
// the sign and how long it took.
QString downloadOutcome(const SendResult& result, int programs, int unanswered, qint64 ms);

// "发送": checks, pre-flight findings, confirmation, then the download of
// every program with the progress window; the outcome goes to the status bar.
void startDownload(DeviceContext& context, MainWindow& window, DownloadProgress& progress);

} // namespace dotsign
