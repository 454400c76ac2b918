// The application's main window, assembled as the application assembles it
// and driven offscreen: the document editor opened and closed 200 times, the
// project sent 50 times to the built-in virtual sign ("虚拟显示屏"), and the
// programs switched 1,000 times. After each phase's first rounds, resident
// memory, file descriptors, threads, top-level widgets, QObjects under the
// window and live QObjects overall must stay where they were. Prints the
// figures; exits 1 on a breach.

#include "app/mainwindow.h"
#include "app/support_window.h"
#include "editor/documenteditor.h"
#include "sim/cardcontent.h"
#include "sim/virtualcard.h"
#include "soak_measure.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>
#include <functional>

using namespace dotsign;
using namespace dotsign::soak;

namespace {

constexpr int kWarmUp = 10; // rounds before the figures are taken

struct Figures
{
    Snapshot process;
    int topLevels = 0;
    int windowObjects = 0;
};

void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

DocumentEditor* visibleEditor()
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<DocumentEditor*>(t); e && e->isVisible())
            return e;
    return nullptr;
}

// Runs `round` `rounds` times; the figures after the warm-up and at the end
// must agree. `round` returns an error text, or nothing when the round went
// as it should.
int phase(const char* name, int rounds, MainWindow& window, Verdict& verdict,
          const std::function<QString(int)>& round)
{
    auto figures = [&window] {
        settle();
        return Figures{snapshot(), static_cast<int>(QApplication::topLevelWidgets().size()),
                       static_cast<int>(window.findChildren<QObject*>().size())};
    };
    Figures warm;
    QString firstError;
    int errors = 0;
    QElapsedTimer took;
    took.start();
    for (int i = 1; i <= rounds; ++i) {
        const QString error = round(i);
        if (!error.isEmpty() && errors++ == 0)
            firstError = QStringLiteral("round %1: %2").arg(i).arg(error);
        if (i == kWarmUp)
            warm = figures();
    }
    const Figures end = figures();
    std::printf("\n%s: %d rounds in %.1f s\n", name, rounds, took.elapsed() / 1000.0);
    std::printf("  %-18s %10s %10s\n", "", "round 10", "last");
    std::printf("  %-18s %10.1f %10.1f\n", "resident MB", warm.process.rssKb / 1024.0,
                end.process.rssKb / 1024.0);
    std::printf("  %-18s %10d %10d\n", "fds", warm.process.fds, end.process.fds);
    std::printf("  %-18s %10d %10d\n", "threads", warm.process.threads, end.process.threads);
    std::printf("  %-18s %10d %10d\n", "top-level widgets", warm.topLevels, end.topLevels);
    std::printf("  %-18s %10d %10d\n", "objects in window", warm.windowObjects, end.windowObjects);
    std::printf("  %-18s %10ld %10ld\n", "live QObjects", warm.process.objects, end.process.objects);
    verdict.check(errors == 0, "every round as it should be",
                  errors == 0 ? QString() : QStringLiteral("%1 off; first %2").arg(errors).arg(firstError));
    const qint64 growthKb = end.process.rssKb - warm.process.rssKb;
    verdict.check(growthKb < 5 * 1024, "memory grows < 5 MB",
                  QStringLiteral("%1 MB").arg(growthKb / 1024.0, 0, 'f', 2));
    // Fewer is fine: an idle worker of Qt's thread pool ends after 30 s,
    // taking its thread, its QObject and its wake-up descriptor along.
    verdict.check(end.process.fds <= warm.process.fds && end.process.threads <= warm.process.threads,
                  "fds and threads not growing", QString());
    verdict.check(end.topLevels <= warm.topLevels && end.windowObjects <= warm.windowObjects &&
                      end.process.objects <= warm.process.objects,
                  "widgets and objects not growing", QString());
    return errors;
}

// The offscreen platform says for every window that it cannot do what only
// a real screen does; those lines would bury the figures.
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    countObjects();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietPlatform);

    WindowFixture f;
    f.writeProject(128, 32, {1, 1, 1}, [](ProjectDocument& s) {
        s.screen.cardModel = QStringLiteral("B类卡");
        s.screen.cardAddress = 1;
        s.screen.serialPort = QString::fromUtf8(kVirtualSignPort);
        s.screen.baudRate = 115200;
        for (int n = 1; n <= 3; ++n)
            s.zone(n, 1).zoneText = QStringLiteral("节目%1 欢迎光临").arg(n);
        s.program(1).zone(1).zoneType = ZoneDocument;
        s.program(1).zone(1).zoneFile = QStringLiteral("0-0-1.rtf");
    });
    MainWindow& window = f.open();
    settle();
    Verdict verdict;
    std::printf("soak_app: the main window, offscreen\n");

    // The document editor: the zone's button opens it, closing destroys it.
    f.click(QStringLiteral("分区1*"), QStringLiteral("节目1"));
    if (DocumentEditor* e = visibleEditor())
        e->close(); // the zone had no document yet, so selecting it opened one
    auto* enter = window.findChild<QPushButton*>(QStringLiteral("editDocumentButton"));
    if (!enter) {
        std::printf("soak_app: no button to open the document editor\n");
        return 1;
    }
    phase("open and close the document editor", 200, window, verdict, [&](int) {
        enter->click();
        DocumentEditor* editor = visibleEditor();
        if (!editor)
            return QStringLiteral("no editor opened");
        editor->close();
        settle();
        return visibleEditor() ? QStringLiteral("the editor stayed open") : QString();
    });

    // Sending to the virtual sign: the confirmation is answered yes, a list
    // of findings is accepted.
    f.dialogs.onExec = [](QDialog&) { return int(QDialog::Accepted); };
    QAction* send = window.action(QStringLiteral("T_Send"));
    phase("send to the virtual sign", 50, window, verdict, [&](int) {
        if (!send->isEnabled())
            return QStringLiteral("sending is disabled");
        f.dialogs.answers = {true};
        send->trigger();
        const VirtualCard* card = f.app->devices.virtualCard();
        if (!window.outcomeText().startsWith(QStringLiteral("已发送3个节目到显示屏")))
            return QStringLiteral("the outcome says %1").arg(window.outcomeText());
        if (!card || card->programs().size() != 3)
            return QStringLiteral("the virtual sign does not hold the 3 programs");
        return QString();
    });
    f.dialogs.onExec = nullptr;

    // Switching programs in the tree.
    phase("switch programs", 1000, window, verdict, [&](int i) {
        const QString label = QStringLiteral("节目%1").arg(i % 3 + 1);
        f.click(label);
        return f.selectedLabel() == label ? QString()
                                          : QStringLiteral("%1 is selected").arg(f.selectedLabel());
    });

    std::printf("%s\n", verdict.breaches == 0 ? "soak_app: passed" : "soak_app: FAILED");
    return verdict.breaches == 0 ? 0 : 1;
}
