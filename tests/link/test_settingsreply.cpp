// The card's settings reply written into the screen record.

#include "link/settingsreply.h"
#include "protocol/frames.h"

#include <gtest/gtest.h>

using namespace dotsign;

TEST(SettingsReply, FieldsGoIntoTheScreenRecord)
{
    QByteArray reply(kSettingsReplyLength, '\0');
    reply[0] = 5;
    reply[3] = 60; // refresh
    reply[5] = 32; // width / 8
    reply[6] = 16; // height
    reply[7] = 2;  // B
    reply[9] = 1;  // dual colour
    reply[10] = 2; // grey
    reply[13] = 3; // unit board + 1
    reply[14] = 0; // data logic
    reply[15] = 1; // OE logic
    reply[17] = 6; // power on 06:45
    reply[18] = 45;
    reply[19] = 23; // power off 23:10
    reply[20] = 10;
    reply[21] = char(180); // day level
    reply[22] = 30;        // night level
    reply[24] = 7;         // day from 07:05
    reply[25] = 5;
    reply[26] = 19; // night from 19:50
    reply[27] = 50;

    ScreenRecord screen;
    screen.cardAddress = 5;
    applySettingsReply(screen, reply);
    EXPECT_EQ(screen.refreshRate, 60);
    EXPECT_EQ(screen.screenWidth, 256);
    EXPECT_EQ(screen.screenHeight, 16);
    EXPECT_EQ(screen.cardModel, QStringLiteral("B类卡"));
    EXPECT_EQ(screen.colourType, 1);
    EXPECT_EQ(screen.greyLevel, 2);
    EXPECT_EQ(screen.unitBoardType, 2);
    EXPECT_EQ(screen.dataLogic, 0);
    EXPECT_EQ(screen.oeLogic, 1);
    EXPECT_EQ(screen.powerOnHour, 6);
    EXPECT_EQ(screen.powerOnMinute, 45);
    EXPECT_EQ(screen.powerOffHour, 23);
    EXPECT_EQ(screen.powerOffMinute, 10);
    EXPECT_EQ(screen.dayBrightness, 180);
    EXPECT_EQ(screen.nightBrightness, 30);
    EXPECT_EQ(screen.dayBrightnessHour, 7);
    EXPECT_EQ(screen.dayBrightnessMinute, 5);
    EXPECT_EQ(screen.nightBrightnessHour, 19);
    EXPECT_EQ(screen.nightBrightnessMinute, 50);
    EXPECT_EQ(screen.cardAddress, 5);

    ScreenRecord untouched;
    applySettingsReply(untouched, reply.left(kSettingsReplyLength - 1));
    EXPECT_EQ(untouched.screenWidth, 0) << "a short reply changes nothing";
}

TEST(SettingsReply, CardClassFromReply)
{
    EXPECT_EQ(cardModelFromReply(3), QStringLiteral("C类卡"));
    EXPECT_EQ(cardModelFromReply(2), QStringLiteral("B类卡"));
    EXPECT_EQ(cardModelFromReply(1), QStringLiteral("A类卡"));
    EXPECT_EQ(cardModelFromReply(0), QStringLiteral("A类卡"));
    EXPECT_EQ(cardModelFromReply(9), QStringLiteral("A类卡"));
}
