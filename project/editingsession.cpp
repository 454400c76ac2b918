/*
 * Turns a screen record's codes into the status bar's caption texts. The three caption functions
 * map a code to a translated text or to an empty string for an unknown code. showScreenStatus
 * writes only the panels whose bits are set in its mask.
 */
#include "project/editingsession.h"

#include "project/linksettings.h"

#include <QCoreApplication>

namespace dotsign {

QString unitBoardCaption(int unitBoardType)
{
    switch (unitBoardType) {
    case 0:
        return QCoreApplication::translate("ScreenSettings", "户内屏");
    case 1:
        return QCoreApplication::translate("ScreenSettings", "P16单元板");
    case 2:
    // Codes 2 and 3 share the same P10 caption.
    case 3:
        return QCoreApplication::translate("ScreenSettings", "P10单元板");
    default:
        return QString();
    }
}

QString colourTypeCaption(int colourType)
{
    switch (colourType) {
    case 0:
        return QCoreApplication::translate("ScreenSettings", "单色");
    case 1:
        return QCoreApplication::translate("ScreenSettings", "双色");
    case 2:
        return QCoreApplication::translate("ScreenSettings", "全彩");
    default:
        return QString();
    }
}

QString linkTypeCaption(int linkType)
{
    switch (linkType) {
    case 0:
        return QCoreApplication::translate("ScreenSettings", "本地串口通讯");
    case 1:
        return QCoreApplication::translate("ScreenSettings", "TCP通讯");
    case 2:
        // The GSM captions are not passed through translation.
        return QStringLiteral("GSM");
    case 3:
        return QStringLiteral("GPRS/GSM");
    default:
        return QString();
    }
}

void showScreenStatus(StatusPanelTexts& text, const ScreenRecord& s, unsigned panels)
{
    auto show = [&text, panels](StatusPanel panel, const QString& caption) {
        // An empty caption, from an unknown code, leaves the panel's earlier text untouched.
        if ((panels & (1u << panel)) && !caption.isEmpty())
            text[panel] = caption;
    };
    // The height is placed before the width.
    show(PanelScreenSize, QCoreApplication::translate("ScreenSettings", "显示屏大小:%1*%2")
                              .arg(s.screenHeight)
                              .arg(s.screenWidth));
    show(PanelColourType, colourTypeCaption(s.colourType));
    show(PanelUnitBoard, unitBoardCaption(s.unitBoardType));
    show(PanelLinkType, linkTypeCaption(s.linkType));
    // The port panel bypasses the empty-caption check, so an empty address still overwrites it.
    if (panels & ShowPort)
        text[PanelPort] = linkAddressOf(s);
    show(PanelBaud, QString::number(s.baudRate));
    show(PanelUser, QCoreApplication::translate("ScreenSettings", "注册用户:%1").arg(s.userName));
}

} // namespace dotsign
