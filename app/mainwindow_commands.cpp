// The command table: menu bar, toolbar and the popup menus.

#include "app/aboutdialog.h"
#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/downloaddialog.h"
#include "app/fleetwindows.h"
#include "app/icons.h"
#include "app/mainwindow.h"
#include "app/pixelimage.h"
#include "app/projectcommands.h"
#include "app/usbdialog.h"
#include "app/virtualsigncommand.h"
#include "link/signconnection.h"
#include "project/projectfile.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <utility>

namespace dotsign {

namespace {

// Where a command goes: one of the menus, in this order, or the toolbar.
enum CommandPlace { FileMenu, ProgramMenu, SettingsMenu, SendMenu, HelpMenu, ToolBar };

// Bit flags combined with |; for example SeparatorBefore | DeviceCommand is 5.
enum CommandFlag {
    SeparatorBefore = 1,
    // Only toolbar entries read this flag: the action is added to the toolbar but made invisible.
    HiddenOnToolBar = 2,
    // Disabled while any command talks to the card. The menu's own "暂停显示"
    // and "继续显示" are not: they stay enabled.
    DeviceCommand = 4,
    // Marks both delete commands, which are gathered into m_deleteCommands for setDeleteEnabled.
    DeletesProgram = 8,
};

// One row of the command table. The caption and hint are kept untranslated and translated when the
// action is made; an empty shortcut or hint means none.
struct Command
{
    const char* name;
    const char* caption;
    const char* hint;
    CommandIcon icon;
    const char* shortcut;
    CommandPlace place;
    unsigned flags;
    std::function<void()> run; // empty: a command without work (the hidden help)
};

} // namespace

// Searches the window's children, so any action in the table is found by its name, including the
// hidden ones. It returns null for an unknown name.
QAction* MainWindow::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

// Every command is made, placed and connected here, in menu and toolbar order.
void MainWindow::createCommands()
{
    // Indexed by CommandPlace, so its size HelpMenu + 1 (5) leaves out ToolBar. titles follows the
    // same order, so titles[m] belongs to menus[m].
    QMenu* menus[HelpMenu + 1] = {};
    const std::pair<const char*, QString> titles[] = {{"M_File", tr("文件")},
                                                      {"M_Program", tr("节目")},
                                                      {"M_Settings", tr("设置")},
                                                      {"M_Send", tr("发送")},
                                                      {"M_Help", tr("帮助")}};
    for (int m = FileMenu; m <= HelpMenu; ++m) {
        menus[m] = menuBar()->addMenu(titles[m].second);
        menus[m]->setObjectName(QLatin1String(titles[m].first));
        menus[m]->setToolTipsVisible(true);
    }
    // The toolbar cannot be moved; it shows the text under 24-pixel icons.
    m_toolBar = addToolBar(tr("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(false);

    // Shared by the timer settings and both time-calibration commands, which all open the timer
    // dialog.
    const auto timer = [this] { runTimerDialog(); };
    // Each of these sends a single frame through sendFrame: power 1 turns the sign on and 0 turns
    // it off; pause 1 pauses the display and 0 resumes it.
    const auto powerOn = [this] { sendFrame([](SignConnection& sign) { return sign.sendPower(1); }); };
    const auto powerOff = [this] { sendFrame([](SignConnection& sign) { return sign.sendPower(0); }); };
    const auto pause = [this] { sendFrame([](SignConnection& sign) { return sign.sendPause(1); }); };
    const auto resume = [this] { sendFrame([](SignConnection& sign) { return sign.sendPause(0); }); };
    // Uses the download progress window made in the constructor, which must exist before this
    // lambda runs.
    const auto send = [this] { startDownload(m_devices, *this, *m_downloadProgress); };
    // Rows are placed in table order, so within each menu and on the toolbar the order here is the
    // order shown. The N_ rows go to the menus and the T_ rows to the toolbar.
    const Command commands[] = {
        {"N_New", QT_TRANSLATE_NOOP("MainWindowCommands", "新建"), "", CommandIcon::New, "Ctrl+N", FileMenu,
         0, [this] { newProject(*this); }},
        {"N_Open", QT_TRANSLATE_NOOP("MainWindowCommands", "打开"), "", CommandIcon::Open, "Ctrl+O", FileMenu,
         0, [this] { openProject(*this, m_devices); }},
        {"N_Save", QT_TRANSLATE_NOOP("MainWindowCommands", "保存"), "", CommandIcon::Save, "Ctrl+S", FileMenu,
         0, [this] { saveProject(false); }},
        {"N_SaveAs", QT_TRANSLATE_NOOP("MainWindowCommands", "另存为"), "", CommandIcon::SaveAs, "", FileMenu,
         0, [this] { saveProjectAs(*this, m_devices); }},
        {"N_Exit", QT_TRANSLATE_NOOP("MainWindowCommands", "退出"), "", CommandIcon::Exit, "", FileMenu,
         SeparatorBefore, [this] { close(); }},
        {"N_AddProgram", QT_TRANSLATE_NOOP("MainWindowCommands", "添加节目"), "", CommandIcon::Add, "Ctrl+X",
         ProgramMenu, 0, [this] { addProgram(); }},
        {"N_DeleteProgram", QT_TRANSLATE_NOOP("MainWindowCommands", "删除节目"), "", CommandIcon::Delete, "",
         ProgramMenu, DeletesProgram, [this] { deleteProgram(); }},
        {"N_Hardware", QT_TRANSLATE_NOOP("MainWindowCommands", "硬件配置"), "", CommandIcon::Hardware, "",
         SettingsMenu, DeviceCommand, [this] { configureHardware(); }},
        {"N_Brightness", QT_TRANSLATE_NOOP("MainWindowCommands", "亮度设置"), "", CommandIcon::Brightness, "",
         SettingsMenu, DeviceCommand, [this] { runBrightnessDialog(); }},
        {"N_Timer", QT_TRANSLATE_NOOP("MainWindowCommands", "定时开关机设置"), "", CommandIcon::Timer, "",
         SettingsMenu, DeviceCommand, timer},
        {"N_Send", QT_TRANSLATE_NOOP("MainWindowCommands", "发送节目"), "", CommandIcon::Send, "", SendMenu,
         DeviceCommand, send},
        {"N_Calibrate", QT_TRANSLATE_NOOP("MainWindowCommands", "校准时间"), "", CommandIcon::Clock, "",
         SendMenu, SeparatorBefore | DeviceCommand, timer},
        {"N_PowerOn", QT_TRANSLATE_NOOP("MainWindowCommands", "强制开机"), "", CommandIcon::PowerOn, "",
         SendMenu, DeviceCommand, powerOn},
        {"N_PowerOff", QT_TRANSLATE_NOOP("MainWindowCommands", "强制关机"), "", CommandIcon::PowerOff, "",
         SendMenu, DeviceCommand, powerOff},
        {"N_Pause", QT_TRANSLATE_NOOP("MainWindowCommands", "暂停显示"), "", CommandIcon::Pause, "", SendMenu,
         0, pause},
        {"N_Resume", QT_TRANSLATE_NOOP("MainWindowCommands", "继续显示"), "", CommandIcon::Resume, "",
         SendMenu, 0, resume},
        {"N_Help",
         QT_TRANSLATE_NOOP("MainWindowCommands", "帮助"),
         "",
         CommandIcon::Find,
         "",
         HelpMenu,
         0,
         {}},
        {"N_About", QT_TRANSLATE_NOOP("MainWindowCommands", "简介"), "", CommandIcon::Find, "", HelpMenu, 0,
         [this] { showAbout(); }},

        {"T_New", QT_TRANSLATE_NOOP("MainWindowCommands", "新建"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "新建一个显示工程"), CommandIcon::New, "", ToolBar,
         HiddenOnToolBar, [this] { newProject(*this); }},
        {"T_Open", QT_TRANSLATE_NOOP("MainWindowCommands", "打开"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "打开一个显示工程"), CommandIcon::Open, "", ToolBar,
         HiddenOnToolBar, [this] { openProject(*this, m_devices); }},
        {"T_Save", QT_TRANSLATE_NOOP("MainWindowCommands", "保存"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "保存一个显示工程"), CommandIcon::Save, "", ToolBar, 0,
         [this] { saveProject(true); }},
        {"T_SaveAs", QT_TRANSLATE_NOOP("MainWindowCommands", "另存为"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "另存为一个显示工程"), CommandIcon::SaveAs, "", ToolBar,
         HiddenOnToolBar, [this] { saveProjectAs(*this, m_devices); }},
        {"T_Add", QT_TRANSLATE_NOOP("MainWindowCommands", "添加"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "添加一个节目"), CommandIcon::Add, "", ToolBar,
         SeparatorBefore, [this] { addProgram(); }},
        {"T_Delete", QT_TRANSLATE_NOOP("MainWindowCommands", "删除"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "删除当前选择的节目"), CommandIcon::Delete, "", ToolBar,
         DeletesProgram, [this] { deleteProgram(); }},
        {"T_Hardware", QT_TRANSLATE_NOOP("MainWindowCommands", "硬件配置"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "显示屏硬件设置"), CommandIcon::Hardware, "", ToolBar,
         SeparatorBefore | DeviceCommand, [this] { configureHardware(); }},
        {"T_Border", QT_TRANSLATE_NOOP("MainWindowCommands", "流水边框"), "", CommandIcon::Border, "",
         ToolBar, DeviceCommand, [this] { runBorderDialog(); }},
        {"T_Brightness", QT_TRANSLATE_NOOP("MainWindowCommands", "调亮度"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "显示屏亮度设置"), CommandIcon::Brightness, "", ToolBar,
         DeviceCommand, [this] { runBrightnessDialog(); }},
        {"T_Timer", QT_TRANSLATE_NOOP("MainWindowCommands", "定时关机"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "显示屏定时开关机时间设置"), CommandIcon::Timer, "", ToolBar,
         DeviceCommand, timer},
        {"T_Send", QT_TRANSLATE_NOOP("MainWindowCommands", "发送"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "发送工程内的节目信息"), CommandIcon::Send, "", ToolBar,
         SeparatorBefore | DeviceCommand, send},
        {"T_Usb", QT_TRANSLATE_NOOP("MainWindowCommands", "保存到U盘"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "通过U盘把数据导入显示屏"), CommandIcon::Usb, "", ToolBar,
         DeviceCommand, [this] { startUsbExport(m_devices, *this); }},
        {"T_Calibrate", QT_TRANSLATE_NOOP("MainWindowCommands", "校时"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "校准显示屏时间"), CommandIcon::Clock, "", ToolBar,
         DeviceCommand, timer},
        {"T_PowerOn", QT_TRANSLATE_NOOP("MainWindowCommands", "开机"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "强制开启显示屏"), CommandIcon::PowerOn, "", ToolBar,
         HiddenOnToolBar | DeviceCommand, powerOn},
        {"T_PowerOff", QT_TRANSLATE_NOOP("MainWindowCommands", "关机"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "强制关闭显示屏"), CommandIcon::PowerOff, "", ToolBar,
         HiddenOnToolBar | DeviceCommand, powerOff},
        {"T_Pause", QT_TRANSLATE_NOOP("MainWindowCommands", "暂停显示"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "暂停显示屏信息显示"), CommandIcon::Pause, "", ToolBar,
         HiddenOnToolBar | DeviceCommand, pause},
        {"T_Resume", QT_TRANSLATE_NOOP("MainWindowCommands", "继续显示"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "继续暂停显示屏信息显示"), CommandIcon::Resume, "", ToolBar,
         HiddenOnToolBar | DeviceCommand, resume},
        {"T_Find", QT_TRANSLATE_NOOP("MainWindowCommands", "查找显示屏"), "", CommandIcon::Find, "", ToolBar,
         DeviceCommand, [this] { findSign(); }},
        {"T_Exit", QT_TRANSLATE_NOOP("MainWindowCommands", "退出"),
         QT_TRANSLATE_NOOP("MainWindowCommands", "退出软件系统"), CommandIcon::Exit, "", ToolBar,
         SeparatorBefore, [this] { close(); }},
    };

    for (const Command& c : commands) {
        // QT_TRANSLATE_NOOP only marks the captions for extraction; the translation happens here,
        // under the same context.
        auto* a = new QAction(QCoreApplication::translate("MainWindowCommands", c.caption), this);
        a->setObjectName(QLatin1String(c.name));
        a->setIcon(commandIcon(c.icon));
        // An empty shortcut string starts with its terminating zero, so no shortcut is set.
        if (*c.shortcut)
            a->setShortcut(QKeySequence(QLatin1String(c.shortcut)));
        // The hint shows as the tooltip and in the status bar; a command
        // without one shows its caption as the tooltip.
        QString hint = *c.hint ? QCoreApplication::translate("MainWindowCommands", c.hint) : QString();
        // For example, a row whose translated hint equals its caption ends up with no status tip
        // and with the caption as its tooltip.
        if (hint == a->text())
            hint.clear(); // a hint that only repeats the caption is none
        a->setToolTip(hint.isEmpty() ? a->text() : hint);
        a->setStatusTip(hint);
        // A row with empty work, such as N_Help, gets no connection; triggering it does nothing.
        if (c.run)
            connect(a, &QAction::triggered, this, c.run);
        // A device command starts in the current enabled state and then follows every
        // enabledChanged signal, so every device command is disabled together and enabled
        // together.
        if (c.flags & DeviceCommand) {
            a->setEnabled(m_devices.commands.isEnabled());
            connect(&m_devices.commands, &DeviceCommands::enabledChanged, a, &QAction::setEnabled);
        }
        // Both delete commands, menu and toolbar, are collected so that setDeleteEnabled switches
        // them together.
        if (c.flags & DeletesProgram)
            m_deleteCommands << a;
        if (c.place == ToolBar) {
            if (c.flags & SeparatorBefore)
                m_toolBar->addSeparator();
            m_toolBar->addAction(a);
            // Hidden toolbar actions are still added and parented to the window, so
            // action("T_PowerOn") still finds them.
            a->setVisible(!(c.flags & HiddenOnToolBar));
        } else {
            // Menu separators come from the same flag, placed in the row's own menu.
            if (c.flags & SeparatorBefore)
                menus[c.place]->addSeparator();
            menus[c.place]->addAction(a);
        }
    }
    // After the table, the send menu gets a separator and the two commands made outside this
    // table.
    menus[SendMenu]->addSeparator();
    menus[SendMenu]->addAction(createVirtualSignCommand(*this, m_devices));
    menus[SendMenu]->addAction(createSignListCommand(*this, m_devices));
    // The whole help menu is hidden; its two actions still exist and can be found by name.
    menus[HelpMenu]->menuAction()->setVisible(false);
    // Both delete commands start disabled; only setDeleteEnabled turns them on.
    setDeleteEnabled(false);
}

void MainWindow::createTreePopup()
{
    m_treePopup = new QMenu(this);
    // Types 0 to 2 in the same order as the zone-type buttons, named "P_ZoneType0" to
    // "P_ZoneType2".
    const QString captions[3] = {tr("设置文本分区"), tr("设置成时钟分区"), tr("设置成图文分区")};
    for (int type = 0; type < 3; ++type) {
        QAction* a = m_treePopup->addAction(captions[type]);
        a->setObjectName(QStringLiteral("P_ZoneType%1").arg(type));
        connect(a, &QAction::triggered, this, [this, type] { setZoneTypeFromMenu(type); });
    }
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_treePopup->popup(m_tree->viewport()->mapToGlobal(p)); });

    m_imagePopup = new QMenu(this);
    // Factors 1 to 5; for example, the action "zoom3" calls zoom(3).
    for (int k = 1; k <= 5; ++k) {
        QAction* a = m_imagePopup->addAction(tr("放大%1倍").arg(k));
        a->setObjectName(QStringLiteral("zoom%1").arg(k));
        connect(a, &QAction::triggered, this, [this, k] { zoom(k); });
    }
    // Both preview images share the one zoom popup, placed where the image was clicked.
    for (PixelImage* image : {m_preview, m_previewStrip})
        connect(image, &QWidget::customContextMenuRequested, this,
                [this, image](const QPoint& p) { m_imagePopup->popup(image->mapToGlobal(p)); });
}

void MainWindow::setDeleteEnabled(bool enabled)
{
    for (QAction* a : std::as_const(m_deleteCommands))
        a->setEnabled(enabled);
}

void MainWindow::showAbout()
{
    // Made on first use and reused for every later opening.
    if (!m_aboutBox)
        m_aboutBox = new AboutDialog(this);
    m_dialogs.exec(*m_aboutBox);
}

// The one save of "保存" (menu and toolbar) and of the close question: the
// progress window stays up while the project is written and is gone before
// the outcome is shown.
bool MainWindow::saveProject(bool reselect)
{
    // The progress window is shown, and pending events other than user input are processed, so
    // that it paints before the save blocks the event loop.
    m_saveProgress->show();
    m_saveProgress->raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Status st;
    {
        // The hold lasts only for this block, so editing is held while the file is written and
        // released before the progress window hides.
        const EditArming::Hold saving(m_edits);
        st = SaveProject(m_state, m_state.projectFilePath);
    }
    m_saveProgress->hide();
    if (!st) {
        m_dialogs.error(this, st.caption, st.message);
        return false;
    }
    // After any successful save, including the one from the close question, the project no longer
    // counts as modified.
    m_state.modifiedFlag = 0; // what is saved no longer counts as changed, whichever save it was
    m_dialogs.success(this, tr("保存成功!"));
    // Only the toolbar save passes true; the menu save and the close question skip this
    // reselection of zone 1.
    if (reselect && m_state.screen.programCount >= 1) {
        showZoneInTree(1);
        selectTreeNode(this);
    }
    return true;
}

} // namespace dotsign
