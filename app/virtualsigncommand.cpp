#include "app/virtualsigncommand.h"

#include "app/devicecontext.h"
#include "app/virtualsign.h"
#include "sim/cardcontent.h"
#include "sim/virtualcard.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace dotsign {

namespace {

// A new download is shown once its last program has ended: each end of a
// program restarts the wait.
constexpr int kProgramsSettleMs = 300;
// How often an open window looks whether the project's screen changed.
constexpr int kProjectWatchMs = 1000;

SignContent cardContent(DeviceContext& context, VirtualCard& card)
{
    const HardwareSettings& hw = context.state.hw;
    return signContentFromCard(card, hw.screenWidth, hw.screenHeight,
                               context.state.screen.colourType == 0 ? 1 : 2);
}

void followCard(DeviceContext& context, VirtualSignWindow& sign)
{
    VirtualCard* card = context.virtualCard();
    if (!card)
        return;
    QStringList notes;
    if (!card->storeNote().isEmpty())
        notes << card->storeNote();
    sign.follow(cardContent(context, *card), notes);
}

} // namespace

QAction* createVirtualSignCommand(QWidget& window, DeviceContext& context)
{
    auto* sign = new VirtualSignWindow(&window);
    sign->setWindowFlag(Qt::Window);
    sign->setWindowTitle(QCoreApplication::translate("VirtualSign", kVirtualSignPort));
    sign->resize(900, 420);
    auto* reload = new QTimer(sign);
    reload->setSingleShot(true);
    QObject::connect(reload, &QTimer::timeout, sign, [&context, sign] { followCard(context, *sign); });

    // The card is started on first use; the window listens to it from then on.
    auto listened = std::make_shared<QPointer<VirtualCard>>();
    auto showCard = [&context, sign, reload, listened]() {
        VirtualCard* card = context.ensureVirtualCard();
        if (!card)
            return;
        if (*listened != card) {
            *listened = card;
            QObject::connect(card, &VirtualCard::contentChanged, reload,
                             [reload](bool programs) { reload->start(programs ? kProgramsSettleMs : 0); });
        }
        followCard(context, *sign);
    };
    auto* watch = new QTimer(sign);
    watch->setInterval(kProjectWatchMs);
    QObject::connect(watch, &QTimer::timeout, sign, [&context, sign] {
        if (sign->isVisible())
            context.ensureVirtualCard(); // a change reaches the window through the card
    });
    watch->start();

    auto* action = new QAction(QCoreApplication::translate("VirtualSign", kVirtualSignPort), &window);
    action->setObjectName(QStringLiteral("N_VirtualSign"));
    action->setStatusTip(
        QCoreApplication::translate("VirtualSignCommand", "在屏幕上播放控制卡将要显示的内容"));
    QObject::connect(action, &QAction::triggered, sign, [sign, showCard] {
        showCard();
        sign->show();
        sign->raise();
        sign->activateWindow();
    });
    return action;
}

} // namespace dotsign
