#pragma once
// The main window: project tree, layout views, zoomed zone preview, the
// property editor (zone page and program page), menus, toolbar and status bar.
// Its behaviour is split over several files by responsibility:
//   mainwindow.cpp           creation, first showing, closing, status bar
//   mainwindow_commands.cpp  the command table (menus and toolbar), save, about
//   mainwindow_devices.cpp   the commands that talk to the card
//   mainwindow_tree.cpp      building the tree and the selection handler
//   mainwindow_programs.cpp  adding and deleting programs, zone types
//   mainwindow_layout.cpp    showSelectionInEditors, layout views, zone geometry
//   mainwindow_preview.cpp   zone previews, thumbnails and zoom

#include "app/editarming.h"
#include "app/layoutrules.h"
#include "project/projectstate.h"
#include "project/status.h"

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <QTreeWidget>
#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QDialog;
class QDockWidget;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QToolBar;
class QTreeWidgetItem;
class QWidget;

namespace dotsign {

class AdminPasswordDialog;
class BorderDialog;
class ClockPanel;
class CoordinateGroup;
class DeviceContext;
class Dialogs;
class DownloadProgress;
class SignConnection;
struct SendResult;
class LayoutView;
class LedPlanes;
class PixelImage;
class PlaybackGroup;
class OutcomeLabel;
class PortAddressBox;
class ProgramPage;
class SaveProgress;
class TemplateDialog;
class TextPanel;
struct ZonePreviewImage;

// Tree node image indexes.
enum NodeImage { ImageText = 0, ImageClock = 1, ImageDocument = 2, ImageScreen = 5, ImageProgram = 6 };

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Built by assembleMainWindow (app/mainassembly.h), which owns what the
    // window is given.
    MainWindow(ProjectState& state, Dialogs& dialogs, DeviceContext& devices, LedPlanes& planes,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Editing state kept by the window (one instance for the process).
    bool geometryLoading = false;
    bool playModeLoading = true;
    QPoint layoutOrigin{30, 30};
    QStringList weekdayNames;
    QStringList digitStrings;
    QString currentZoneFile;
    QString zoneBitmapPath;

    ProjectState& state() { return m_state; }
    // Whether the editing handlers store what they see (see EditArming).
    EditArming& edits() { return m_edits; }
    QTreeWidget* tree() const { return m_tree; }
    LayoutView* layoutView(int layoutTemplate) const;
    // The zoomed zone preview, and the one long line that replaces it in strip mode.
    PixelImage* zonePreview() const { return m_preview; }
    PixelImage* zonePreviewStrip() const { return m_previewStrip; }
    TemplateDialog* templateDialog() const { return m_templateDialog; }
    // A command by its object name ("T_Send", "N_Save", ...), for tests and tools.
    QAction* action(const QString& objectName) const;
    int previewWidth = 0;
    int previewHeight = 0;

    // The selection handler: acts on the tree's selected node.
    void selectTreeNode(QObject* sender);
    // What a node says when the mouse rests on it: the last zone of a program
    // explains its "*"; empty for the others (the tree's own hint shows).
    QString nodeToolTip(const QTreeWidgetItem* node) const;
    void showCurrentProgramInTree();
    void showZoneInTree(int zone);
    void showSelectionInEditors(int mode);
    void showLayoutView(int layoutTemplate);

    // Shows the status panels the core keeps in the project state, and the
    // screen's port in the port drop-down: the one place the status bar is
    // drawn from the state.
    void refreshStatusBar();
    // The status bar's outcome line: what the last command to the card or the
    // USB disk did, said beside the boxes the commands show and kept until the
    // next one ("已发送3个节目到显示屏，用时8秒", "亮度已发送", "已关机").
    void showOutcome(const QString& text);
    QString outcomeText() const;

    // Loads the project at the first showing (also callable directly).
    void loadProjectAtStart();

    // Commands.
    void addProgram();
    void deleteProgram();
    void setZoneTypeFromMenu(int type);
    void zoom(int factor);
    bool saveProject(bool reselect);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Creation (mainwindow.cpp).
    void resetEditingState();
    void createRegions();
    QWidget* createLeftDock();
    QWidget* createLayoutArea();
    QWidget* createPreviewArea();
    void createPropertyDock();
    void createStatusBar();
    void showProject();

    // Command table (mainwindow_commands.cpp).
    void createCommands();
    void createTreePopup();
    void showAbout();
    void setDeleteEnabled(bool enabled);

    // Commands that talk to the card (mainwindow_devices.cpp).
    void runOnCard(const std::function<void()>& work);
    void sendFrame(const std::function<SendResult(SignConnection&)>& send);
    void runTimerDialog();
    void runBrightnessDialog();
    void runBorderDialog();
    void configureHardware();
    void findSign();

    // Tree (mainwindow_tree.cpp).
    void buildTree();
    QTreeWidgetItem* rootNode() const;
    QTreeWidgetItem* addProgramNode(int n);
    QTreeWidgetItem* addZoneNodes(QTreeWidgetItem* programNode, int n);
    void setNodeImage(QTreeWidgetItem* node, int image);
    void selectProgramNode(QTreeWidgetItem* node, QObject* sender);
    void selectZoneNode(QTreeWidgetItem* node, QTreeWidgetItem* programNode);
    void previewProgramZones();
    void showEditorForZone(int type);
    void treeDoubleClicked();
    void zoneImagePressed(int zone);

    // Programs (mainwindow_programs.cpp).
    int defaultFontIndex() const;
    void createProgram(int n);
    void renumberTree();
    void zoneTypeChosen(int index);

    // Layout and geometry (mainwindow_layout.cpp).
    void loadScreenPart();
    void loadProgramPart(int mode);
    void sizeLayoutView();
    void hideLayoutViews();
    void moveViewsToOrigin();
    void colourZonePanels(int mode);
    void geometryFieldChanged(GeometryField field, int value);
    void applySizes(const TemplateSizes& sizes);
    void splitterReleased(int layoutTemplate, int index, int newSize);
    void fillScreenWithSingleZone();
    void openTextFile();
    // "数据...": binds the current text zone to a data file (or unbinds it).
    void openDataBinding();

    // Previews (mainwindow_preview.cpp).
    void previewCurrentZone();
    void refreshPreview();
    void previewDocumentZone();
    void editDocumentZone();
    void renderCurrentZone();
    // Watches the data file of the current zone, when it is bound to one, so
    // its preview follows the file as a script rewrites it.
    void followBoundDataFile(const ZoneRecord& zone);
    void boundDataFileChanged();
    void showZoneImage(const ZonePreviewImage& preview);
    void saveZoneBitmap(const QImage& image);
    void drawPageMarks();
    void refreshThumbnails();
    void loadThumbnail(int zone);
    void setPreviewSize(int width, int height);
    void clockDrawn(const QImage& image);
    void textChanged();
    void stayChanged();
    QString currentZoneBitmapPath() const;

    ProjectState& m_state;
    Dialogs& m_dialogs;
    DeviceContext& m_devices;
    LedPlanes* m_planes = nullptr;
    EditArming m_edits;
    QFileSystemWatcher m_boundData;
    QString m_boundDataSeen; // the watched data file's path, size and time when last shown
    bool m_firstShow = true;
    bool m_closing = false;

    QTreeWidget* m_tree = nullptr;
    QButtonGroup* m_zoneTypeGroup = nullptr;
    QWidget* m_layoutArea = nullptr;
    QScrollArea* m_layoutScroll = nullptr;
    std::array<LayoutView*, 4> m_views{};
    QScrollArea* m_previewScroll = nullptr;
    PixelImage* m_preview = nullptr;
    PixelImage* m_previewStrip = nullptr;
    QDockWidget* m_propertyDock = nullptr;
    QStackedWidget* m_pages = nullptr;   // the zone page or the program page
    QStackedWidget* m_editors = nullptr; // the text, clock or document zone's editor
    QWidget* m_zonePage = nullptr;
    TextPanel* m_textPanel = nullptr;
    ClockPanel* m_clockPanel = nullptr;
    QWidget* m_docPanel = nullptr;
    PlaybackGroup* m_playback = nullptr;
    CoordinateGroup* m_coordinates = nullptr;
    ProgramPage* m_programPage = nullptr;
    std::array<QLabel*, kStatusPanels> m_statusLabels{};
    OutcomeLabel* m_outcome = nullptr;
    PortAddressBox* m_portBox = nullptr;
    QComboBox* m_addressBox = nullptr;
    QList<QAction*> m_deleteCommands;
    QMenu* m_treePopup = nullptr;
    QMenu* m_imagePopup = nullptr;
    QToolBar* m_toolBar = nullptr;
    TemplateDialog* m_templateDialog = nullptr;
    QDialog* m_aboutBox = nullptr;
    BorderDialog* m_borderDialog = nullptr;
    AdminPasswordDialog* m_adminPrompt = nullptr;
    DownloadProgress* m_downloadProgress = nullptr;
    SaveProgress* m_saveProgress = nullptr;
};

} // namespace dotsign
