/*
 * Builds the main window's widgets and runs its life cycle. The constructor creates the regions,
 * commands, popups and status bar in an order where each step finds the widgets the earlier ones
 * made, then resets the editing state into the new tree. The first show that the application makes
 * loads the project, builds the tree and selects the first zone; later shows only reselect. The
 * status bar is drawn only from the panel texts kept in the project state, by refreshStatusBar,
 * which the device context also reaches through the refreshStatus hook the assembly sets. Closing
 * asks whether to quit and, when the project is modified, whether to save, and the window stays
 * open if that save fails.
 */
#include "app/mainwindow.h"

#include "app/apptitle.h"
#include "app/borderdialog.h"
#include "app/clockpanel.h"
#include "app/coordinategroup.h"
#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/downloaddialog.h"
#include "app/icons.h"
#include "app/layoutview.h"
#include "app/managerdialog.h"
#include "app/outcomelabel.h"
#include "app/pixelimage.h"
#include "app/playbackgroup.h"
#include "app/portaddressbox.h"
#include "app/programpage.h"
#include "app/programrules.h"
#include "app/projectcommands.h"
#include "app/templatedialog.h"
#include "app/textpanel.h"
#include "project/linksettings.h"
#include "project/projectfile.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTime>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dotsign {

namespace {

// The status bar's outcome line never takes more than this from the panels.
constexpr int kOutcomeMaxWidth = 420;

} // namespace

MainWindow::MainWindow(ProjectState& state, Dialogs& dialogs, DeviceContext& devices, LedPlanes& planes,
                       QWidget* parent)
    : QMainWindow(parent), m_state(state), m_dialogs(dialogs), m_devices(devices), m_planes(&planes)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(applicationTitle());
    // Must come first: it creates m_tree, m_pages, m_zonePage and the two preview images.
    // createTreePopup connects to the tree and the images, and resetEditingState clears the tree
    // and switches the page stack, so both would meet null pointers if they ran earlier.
    createRegions();
    createCommands();
    createTreePopup();
    // Creates m_portBox and ends with refreshStatusBar, which uses it, so nothing may refresh the
    // status bar before this line.
    createStatusBar();
    m_templateDialog = new TemplateDialog(m_state, this);
    // Runs once the tree and the page stack exist: it leaves the tree holding a single screen root
    // and shows the zone page.
    resetEditingState();
    // The dialogs the commands reuse: the flowing border keeps its box
    // between openings, the administrator prompt is made once.
    m_borderDialog = new BorderDialog(m_devices, this);
    connect(m_borderDialog, &BorderDialog::outcome, this, &MainWindow::showOutcome);
    m_adminPrompt = new AdminPasswordDialog(m_devices, this);
    m_downloadProgress = new DownloadProgress(this);
    m_saveProgress = new SaveProgress(this);
    // Assigned after resetEditingState has filled weekdayNames; assigned earlier, the device
    // context would get an empty list.
    m_devices.weekdayNames = weekdayNames;
    resize(1016, 703);
}

MainWindow::~MainWindow() = default;

void MainWindow::resetEditingState()
{
    // Cleared first so a repeat call still leaves exactly ten entries, "00" to "09" (i = 7 gives
    // "07").
    digitStrings.clear();
    for (int i = 0; i < 10; ++i)
        digitStrings << QStringLiteral("0%1").arg(i);
    weekdayNames = {tr("星期日"), tr("星期一"), tr("星期二"), tr("星期三"),
                    tr("星期四"), tr("星期五"), tr("星期六")};
    geometryLoading = false;
    layoutOrigin = QPoint(30, 30);
    // Stays true until the first pass of showProject clears it.
    playModeLoading = true;
    // Each schedule time is an hour and minute pair. The defaults are 7:00, except the night
    // brightness switch at 20:00, and both brightness levels are 10.
    HardwareSettings& hw = m_state.hw;
    hw.powerOnHour = 7;
    hw.powerOnMinute = 0;
    hw.powerOffHour = 7;
    hw.powerOffMinute = 0;
    hw.dayBrightnessHour = 7;
    hw.dayBrightnessMinute = 0;
    hw.nightBrightnessHour = 20;
    hw.nightBrightnessMinute = 0;
    hw.dayBrightness = 10;
    hw.nightBrightness = 10;

    m_tree->clear();
    // The root's node number 0 in kNodeNumberRole matches the currentScreen set just below.
    auto* root = new QTreeWidgetItem(m_tree, {screenLabel(0)});
    root->setData(0, kNodeNumberRole, 0);
    setNodeImage(root, ImageScreen);
    m_state.currentScreen = 0;
    m_pages->setCurrentWidget(m_zonePage);
}

void MainWindow::createRegions()
{
    auto* left = new QDockWidget(tr("节目管理"), this);
    left->setObjectName(QStringLiteral("leftDock"));
    // Movable is the only feature set, so the dock can be neither closed nor floated.
    left->setFeatures(QDockWidget::DockWidgetMovable);
    left->setWidget(createLeftDock());
    addDockWidget(Qt::LeftDockWidgetArea, left);

    auto* centre = new QSplitter(Qt::Vertical, this);
    centre->addWidget(createLayoutArea());
    centre->addWidget(createPreviewArea());
    // With stretch factors 2 and 3, the preview gets three fifths of any extra height and the
    // layout views two fifths.
    centre->setStretchFactor(0, 2);
    centre->setStretchFactor(1, 3);
    setCentralWidget(centre);
    createPropertyDock();
}

QWidget* MainWindow::createLeftDock()
{
    auto* box = new QWidget(this);
    m_tree = new QTreeWidget(box);
    m_tree->setObjectName(QStringLiteral("OBJECT_TREE"));
    m_tree->setHeaderHidden(true);
    m_tree->setToolTip(tr("单击选择对应项目"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setIconSize(QSize(18, 18));
    // The filter on the tree catches key releases so that selection follows the keyboard; the
    // filter on the viewport catches tooltip events, which Qt delivers to the viewport. See
    // eventFilter.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this); // the zone nodes' own tooltips
    // itemPressed covers the mouse only; keyboard moves reach selectTreeNode through eventFilter.
    connect(m_tree, &QTreeWidget::itemPressed, this, [this] { selectTreeNode(m_tree); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { treeDoubleClicked(); });

    auto* types = new QGroupBox(box);
    types->setObjectName(QStringLiteral("zoneTypeGroup"));
    auto* row = new QHBoxLayout(types);
    m_zoneTypeGroup = new QButtonGroup(types);
    const QString captions[3] = {tr("文本"), tr("时钟"), tr("图文")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(captions[i], types);
        // The button ids 0 to 2 follow the caption order, and idClicked passes that id to
        // zoneTypeChosen.
        m_zoneTypeGroup->addButton(b, i);
        row->addWidget(b);
    }
    connect(m_zoneTypeGroup, &QButtonGroup::idClicked, this, &MainWindow::zoneTypeChosen);

    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(m_tree, 1);
    v->addWidget(types);
    box->setMinimumWidth(180);
    return box;
}

QWidget* MainWindow::createLayoutArea()
{
    auto* area = new QWidget(this);
    auto* title = new QLabel(tr("显示屏整体阅览"), area);
    title->setObjectName(QStringLiteral("areaTitle"));
    auto* scroll = new QScrollArea(area);
    scroll->setObjectName(QStringLiteral("layoutScroll"));
    m_layoutScroll = scroll;
    m_layoutArea = new QWidget;
    m_layoutArea->setAutoFillBackground(true);
    QPalette pal = m_layoutArea->palette();
    pal.setColor(QPalette::Window, QColor(0x3c, 0x3f, 0x44));
    m_layoutArea->setPalette(pal);
    // Four views for the template numbers 1 to 4, stored at index t - 1 so that layoutView(t)
    // finds them. The lambda captures t, so splitterReleased learns which template's splitter
    // moved.
    for (int t = 1; t <= 4; ++t) {
        auto* view = new LayoutView(t, m_layoutArea);
        m_views[static_cast<size_t>(t - 1)] = view;
        connect(view, &LayoutView::zoneImagePressed, this, &MainWindow::zoneImagePressed);
        connect(view, &LayoutView::splitterReleased, this,
                [this, t](int index, int size) { splitterReleased(t, index, size); });
        // layoutOrigin keeps where a view was dropped; resetEditingState puts it back to (30, 30).
        connect(view, &LayoutView::dragReleased, this, [this](QPoint p) { layoutOrigin = p; });
    }
    scroll->setWidget(m_layoutArea);
    // Lets the scroll area resize m_layoutArea to its viewport, and scroll only when the area's
    // minimum size is larger.
    scroll->setWidgetResizable(true);
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(title);
    v->addWidget(scroll, 1);
    return area;
}

QWidget* MainWindow::createPreviewArea()
{
    auto* area = new QWidget(this);
    auto* title = new QLabel(tr("分区放大阅览（右键可放大）"), area);
    title->setObjectName(QStringLiteral("areaTitle"));
    m_previewScroll = new QScrollArea(area);
    m_previewScroll->setObjectName(QStringLiteral("previewScroll"));
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    QPalette pal = canvas->palette();
    pal.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x31));
    canvas->setPalette(pal);
    m_preview = new PixelImage(canvas);
    m_preview->setObjectName(QStringLiteral("zonePreview"));
    // The strip image starts hidden; it is the one long line that replaces m_preview in strip
    // mode.
    m_previewStrip = new PixelImage(canvas);
    m_previewStrip->setObjectName(QStringLiteral("zonePreviewStrip"));
    m_previewStrip->hide();
    auto* v = new QVBoxLayout(canvas);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(m_preview, 0, Qt::AlignLeft | Qt::AlignTop);
    v->addWidget(m_previewStrip, 0, Qt::AlignLeft | Qt::AlignTop);
    v->addStretch();
    m_previewScroll->setWidget(canvas);
    m_previewScroll->setWidgetResizable(true);
    // Custom context menus let createTreePopup attach the zoom popup to both images; the area
    // title tells the operator to right-click.
    for (PixelImage* image : {m_preview, m_previewStrip})
        image->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title);
    layout->addWidget(m_previewScroll, 1);
    return area;
}

void MainWindow::createPropertyDock()
{
    m_propertyDock = new QDockWidget(tr("属性编辑窗体"), this);
    m_propertyDock->setObjectName(QStringLiteral("propertyDock"));
    m_propertyDock->setFeatures(QDockWidget::DockWidgetMovable);
    // The property editor may dock only at the top or the bottom.
    m_propertyDock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    m_pages = new QStackedWidget(m_propertyDock);
    m_zonePage = new QWidget(m_pages);
    m_zonePage->setObjectName(QStringLiteral("zonePage"));
    m_editors = new QStackedWidget(m_zonePage);
    // The text panel shares m_edits, so its handlers store changes only while editing is armed.
    m_textPanel = new TextPanel(m_state, m_edits, m_editors);
    m_clockPanel = new ClockPanel(m_state, m_editors);
    m_docPanel = new QWidget(m_editors);
    m_docPanel->setObjectName(QStringLiteral("documentPanel"));
    auto* enter = new QPushButton(tr("进入编辑"), m_docPanel);
    enter->setObjectName(QStringLiteral("editDocumentButton"));
    enter->setToolTip(tr("打开图文编辑器编辑本分区"));
    connect(enter, &QPushButton::clicked, this, &MainWindow::editDocumentZone);
    auto* docLayout = new QVBoxLayout(m_docPanel);
    docLayout->addWidget(new QLabel(tr("图文分区的内容在图文编辑器中编辑。"), m_docPanel));
    docLayout->addWidget(enter, 0, Qt::AlignLeft);
    docLayout->addStretch();
    // Added in the order text, clock, document, the same order as the zone-type buttons' ids 0 to
    // 2.
    m_editors->addWidget(m_textPanel);
    m_editors->addWidget(m_clockPanel);
    m_editors->addWidget(m_docPanel);

    m_playback = new PlaybackGroup(m_state, m_zonePage);
    m_coordinates = new CoordinateGroup(m_zonePage);
    auto* right = new QVBoxLayout;
    right->addWidget(m_playback);
    right->addWidget(m_coordinates);
    right->addStretch();
    auto* zoneLayout = new QHBoxLayout(m_zonePage);
    zoneLayout->setContentsMargins(4, 4, 4, 4);
    zoneLayout->addWidget(m_editors, 1);
    zoneLayout->addLayout(right);

    m_programPage = new ProgramPage(m_state, m_pages);
    // The zone page is index 0 and the program page index 1; resetEditingState selects the zone
    // page by widget, not by index.
    m_pages->addWidget(m_zonePage);
    m_pages->addWidget(m_programPage);
    m_propertyDock->setWidget(m_pages);
    addDockWidget(Qt::BottomDockWidgetArea, m_propertyDock);

    connect(m_textPanel, &TextPanel::renderRequested, this, &MainWindow::textChanged);
    connect(m_textPanel, &TextPanel::openRequested, this, &MainWindow::openTextFile);
    connect(m_textPanel, &TextPanel::bindingRequested, this, &MainWindow::openDataBinding);
    // A change to the file and a change to its directory both go to the same handler.
    connect(&m_boundData, &QFileSystemWatcher::fileChanged, this, &MainWindow::boundDataFileChanged);
    connect(&m_boundData, &QFileSystemWatcher::directoryChanged, this, &MainWindow::boundDataFileChanged);
    connect(m_clockPanel, &ClockPanel::drawn, this, &MainWindow::clockDrawn);
    connect(m_playback, &PlaybackGroup::stayStored, this, &MainWindow::stayChanged);
    connect(m_coordinates, &CoordinateGroup::fieldChanged, this, &MainWindow::geometryFieldChanged);
}

void MainWindow::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    // Each panel gets a label kept in m_statusLabels; the port panel is taken over by the
    // drop-down and the zone-file panel takes the spare width.
    for (int i = 0; i < kStatusPanels; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        label->setContentsMargins(6, 0, 6, 0);
        m_statusLabels[static_cast<size_t>(i)] = label;
        if (i == PanelPort) {
            // The port drop-down sits over panel 4.
            m_portBox = new PortAddressBox(bar);
            m_portBox->setObjectName(QStringLiteral("portList"));
            // The port name stays readable however full the status bar is.
            m_portBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            bar->addWidget(m_portBox);
            // The port label still exists and gets its text in refreshStatusBar, but it stays
            // hidden; the drop-down shows the port.
            label->hide();
            continue;
        }
        if (i == PanelZoneFile) {
            // The zone's file path gives way first: the outcome line beside
            // it matters more after a send, and the tooltip has the path.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(label, 1);
            continue;
        }
        bar->addWidget(label, 0);
    }
    m_outcome = new OutcomeLabel(kOutcomeMaxWidth, bar);
    m_outcome->setObjectName(QStringLiteral("outcomeLine"));
    m_outcome->setContentsMargins(6, 0, 6, 0);
    // As a permanent widget, the outcome line sits at the right end and is not hidden by temporary
    // messages.
    bar->addPermanentWidget(m_outcome);
    m_addressBox = new QComboBox(bar);
    m_addressBox->setObjectName(QStringLiteral("addressList"));
    // Addresses 1 to 128 as text, so index 0 holds "1".
    for (int a = 1; a <= 128; ++a)
        m_addressBox->addItem(QString::number(a));
    m_addressBox->setCurrentIndex(0);
    m_addressBox->hide();
    connect(m_portBox, &PortAddressBox::addressChosen, this, [this](const QString& address) {
        // The choice is stored only through selectPort, which is also told whether editing is
        // armed. A failure is shown as an error, and the status bar is redrawn either way so the
        // drop-down shows the port actually in effect.
        const Status st = selectPort(m_state, m_portBox->ports(), address, m_edits.armed());
        if (!st)
            m_dialogs.error(this, st.caption, st.message);
        refreshStatusBar();
    });
    connect(m_portBox, &PortAddressBox::addressRefused, this,
            [this](const QString&, const QString& reason) { statusBar()->showMessage(reason, 5000); });
    // Set before the first refresh below, so the label is not empty and is shown from the start.
    m_state.statusPanels[PanelScreenSize] = tr("显示屏大小:");
    refreshStatusBar();
}

void MainWindow::refreshStatusBar()
{
    for (int i = 0; i < kStatusPanels; ++i) {
        QLabel* label = m_statusLabels[static_cast<size_t>(i)];
        const QString& text = m_state.statusPanels[static_cast<size_t>(i)];
        label->setText(text);
        // The tooltip holds the whole path, because this label may be cut short (see
        // createStatusBar).
        if (i == PanelZoneFile)
            label->setToolTip(text);
        // The port label is left out of the show and hide step, so it stays hidden.
        if (i == PanelPort)
            continue;
        // While the status bar shows a message (a toolbar button's tip) it
        // has hidden its panels and shows them again afterwards; showing one
        // now would draw it over the message.
        if (text.isEmpty())
            label->hide();
        else if (statusBar()->currentMessage().isEmpty())
            label->show();
    }
    // The list includes the virtual sign, and the selection is the current screen's link address.
    m_portBox->setPorts(portNamesWithVirtualSign(), linkAddressOf(m_state.screen));
}

// Example: "亮度已发送" at 14:05:09 shows as it is, with the tooltip "14:05:09  亮度已发送" (two spaces
// between the time and the text).
void MainWindow::showOutcome(const QString& text)
{
    // A long line (a failure with the system's reason) is shortened to fit;
    // the tooltip has it whole, with when it happened, for an operator who
    // looks back a while later.
    m_outcome->setOutcome(
        text, QStringLiteral("%1  %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), text));
}

QString MainWindow::outcomeText() const
{
    return m_outcome->outcome();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // only shows the application makes reach showProject.
    if (!event->spontaneous())
        showProject();
}

void MainWindow::loadProjectAtStart()
{
    QStringList warnings;
    // Loads into m_state. A failure is shown first, then each warning in its own information box.
    const Status st = loadProjectForEditing(m_state, m_state.projectFilePath, &warnings);
    if (!st)
        m_dialogs.error(this, st.caption, st.message);
    for (const QString& w : std::as_const(warnings))
        m_dialogs.information(this, w);
}

void MainWindow::showProject()
{
    // The flag is cleared at once, so the block runs only on the first show.
    if (m_firstShow) {
        m_firstShow = false;
        hideLayoutViews();
        // Cleared before the project is loaded.
        playModeLoading = false;
        moveViewsToOrigin();
        loadProjectAtStart();
        // The root is made current before buildTree adds the program nodes under it.
        m_tree->setCurrentItem(rootNode());
        buildTree();
        sizeLayoutView();
    }
    // Every show puts the window at the top-left of the screen.
    move(0, 0);
    showSelectionInEditors(1);
    // Armed only after the editors have been filled, so filling them is not stored as an edit.
    m_edits.arm();
    // With at least one program, zone 1 is shown in the tree and the selection handler runs for
    // it, filling the editors.
    if (m_state.screen.programCount >= 1) {
        showZoneInTree(1);
        selectTreeNode(this);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Answering no ignores the event, and the window stays open.
    if (!m_dialogs.question(this, tr("请确定是否退出该系统?\r\n退出按'Yes',不退出按'NO'."))) {
        event->ignore();
        return;
    }
    // The save question is asked only when modifiedFlag is above zero; answering no closes without
    // saving.
    if (m_state.modifiedFlag > 0 &&
        m_dialogs.question(this, tr("请确定是否保存信息?\r\n保存按'Yes',不保存按'NO'."))) {
        // Passes false: there is no reselection in a window that is about to close.
        if (!saveProject(false)) {
            event->ignore(); // the operator has seen why; the edits are still here
            return;
        }
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyRelease) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Auto-repeated releases are skipped, so a held arrow key selects only once, on its final
        // release.
        if (!ke->isAutoRepeat())
            selectTreeNode(m_tree);
    }
    if (watched == m_tree->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = nodeToolTip(m_tree->itemAt(help->pos()));
        // An empty tip falls through to the default handling, so the tree's own hint shows.
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, m_tree->viewport());
            // Returning true consumes the event so the default tooltip does not replace this one.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

LayoutView* MainWindow::layoutView(int layoutTemplate) const
{
    // Out of range gives nullptr: layoutView(4) returns m_views[3], and layoutView(0) returns
    // nullptr.
    return layoutTemplate >= 1 && layoutTemplate <= 4 ? m_views[static_cast<size_t>(layoutTemplate - 1)]
                                                      : nullptr;
}

} // namespace dotsign
