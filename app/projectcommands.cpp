/*
 * Carries out the project commands on the main window: new, open and save as, plus a small save
 * progress window. Opening rebuilds the tree through resetTree() and addProgramNodes(); the second
 * also moves state's current program, template and zone as it walks the programs. showProgramOne()
 * then arranges a layout view and settles on program 1. Opening copies the whole state first so a
 * failed load can be undone, and save as puts the old file name back when the save fails.
 */
#include "app/projectcommands.h"

#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/icons.h"
#include "app/layoutrules.h"
#include "app/layoutview.h"
#include "app/mainwindow.h"
#include "app/programrules.h"
#include "project/projectfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace dotsign {

namespace {

// The tree's image of a node, as the main window keeps it.
constexpr int kImageRole = Qt::UserRole + 1;

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& label, int number, int image)
{
    // Keeps the number and image as item data, so a node's program or zone number and image can be
    // read without parsing its label.
    auto* node = new QTreeWidgetItem(parent, {label});
    node->setData(0, kNodeNumberRole, number);
    node->setIcon(0, nodeIcon(image));
    node->setData(0, kImageRole, image);
    return node;
}

QTreeWidgetItem* resetTree(MainWindow& window)
{
    QTreeWidget* tree = window.tree();
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {screenLabel(0)});
    root->setData(0, kNodeNumberRole, 0);
    root->setIcon(0, nodeIcon(ImageScreen));
    root->setData(0, kImageRole, int(ImageScreen));
    // Zero while the tree is empty; addProgramNodes() sets it once the nodes exist.
    window.state().programTotal = 0;
    return root;
}

// One node per program with its zone nodes; the last zone node added is
// selected and each program's last zone becomes current on the way.
void addProgramNodes(MainWindow& window, QTreeWidgetItem* root)
{
    ProjectState& state = window.state();
    window.tree()->setCurrentItem(root);
    // The count is clamped to 0..kMaxPrograms, so a bad count cannot add extra nodes. programTotal
    // below still takes the unclamped count.
    for (int n = 1; n <= std::clamp(state.screen.programCount, 0, kMaxPrograms); ++n) {
        QTreeWidgetItem* program = addNode(root, programNodeLabel(n), n, ImageProgram);
        state.currentProgram = n;
        const ProgramRecord& p = state.program(n);
        state.currentTemplate = p.layoutTemplate;
        // A template below 1 gives the program no zone nodes.
        const int zones = p.layoutTemplate >= 1 ? zoneCountForTemplate(p.layoutTemplate) : 0;
        QTreeWidgetItem* last = nullptr;
        for (int z = 1; z <= zones; ++z) {
            last = addNode(program, zoneLabel(z, zones), z, p.zone(z).zoneType);
            // Ends at the program's last zone, the same node that is made current below.
            state.currentZone = z;
        }
        program->setExpanded(true);
        // A program without zones leaves the current item where it was.
        if (last)
            window.tree()->setCurrentItem(last);
    }
    root->setExpanded(true);
    state.programTotal = state.screen.programCount;
}

void showProgramOne(MainWindow& window)
{
    ProjectState& state = window.state();
    // The current template's view is arranged with the program's zone sizes only when
    // currentProgram names an existing program. Layout view 0 is shown afterwards either way.
    if (state.currentProgram >= 1 && state.currentProgram <= state.screen.programCount) {
        if (LayoutView* view = window.layoutView(state.currentTemplate)) {
            view->arrange(state.hw.screenWidth, state.hw.screenHeight,
                          sizesFromProgram(state.program(state.currentProgram)));
            window.showLayoutView(state.currentTemplate);
        }
    }
    window.showLayoutView(0);
    // With at least one program, program 1 becomes current and its tree node is selected.
    if (state.screen.programCount > 0) {
        state.currentProgram = 1;
        window.showCurrentProgramInTree();
        window.selectTreeNode(window.tree());
    }
}

QString withExtension(const QString& path)
{
    // Adds ".Kvp" only to a name without a suffix; for example, "a/show" becomes "a/show.Kvp",
    // while "a/show.txt" is kept.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".Kvp") : path;
}

} // namespace

SaveProgress::SaveProgress(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SaveProgress"));
    setWindowTitle(tr("正在保存节目信息中"));
    auto* picture = new QLabel(this);
    picture->setPixmap(commandIcon(CommandIcon::Save).pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    auto* v = new QVBoxLayout(this);
    v->addWidget(picture);
    v->addWidget(new QLabel(tr("正在保存节目信息中"), this), 0, Qt::AlignCenter);
    setFixedSize(260, 120);
}

void newProject(MainWindow& window)
{
    ProjectState& state = window.state();
    state.projectFilePath.clear();
    // The file path and tree are cleared before the state is reset; the screen node is then made
    // current and its view and editors are shown.
    resetTree(window);
    startNewProject(state);
    window.tree()->setCurrentItem(window.tree()->topLevelItem(0));
    window.showLayoutView(0);
    window.showSelectionInEditors(0);
}

void openProject(MainWindow& window, DeviceContext& context)
{
    ProjectState& state = window.state();
    const QString chosen = context.dialogs.openFileName(&window, state.projectDir, kProjectFilter);
    if (!chosen.isEmpty()) {
        // A project that cannot be read must not replace the one in memory:
        // a later save would write the half-read records over the file.
        const ProjectState before = state;
        // The tree is cleared before loading. On failure it is cleared again and rebuilt from the
        // restored state.
        QTreeWidgetItem* root = resetTree(window);
        state.setProjectFile(chosen);
        QStringList warnings;
        const Status loaded = loadProjectForEditing(state, state.projectFilePath, &warnings);
        if (!loaded) {
            state = before;
            addProgramNodes(window, resetTree(window));
            context.report(&window, loaded);
            showProgramOne(window);
            return;
        }
        for (const QString& w : std::as_const(warnings))
            context.dialogs.information(&window, w);
        addProgramNodes(window, root);
    }
    // Also runs when the file dialog was cancelled, redisplaying the project already in memory.
    showProgramOne(window);
}

bool saveProjectAs(MainWindow& window, DeviceContext& context)
{
    ProjectState& state = window.state();
    QString chosen = context.saveFileName(&window, state.projectDir, kProjectFilter);
    if (chosen.isEmpty())
        return false;
    chosen = withExtension(chosen);
    // The old directory and name are kept so that a failed save can restore them.
    const QString dir = state.projectDir;
    const QString name = state.projectFileName;
    state.setProjectFile(chosen);
    Status saved;
    {
        // The hold on window.edits() lasts only for the save call and ends at the closing brace.
        const EditArming::Hold saving(window.edits());
        saved = SaveProject(state, state.projectFilePath);
    }
    if (!saved) {
        // The project stays with the file it came from.
        state.projectDir = dir;
        state.projectFileName = name;
        state.projectFilePath = dir + name;
        context.report(&window, saved);
        return false;
    }
    // The success message appears only after SaveProject reported no error.
    context.dialogs.success(&window, QCoreApplication::translate("ProjectCommands", "保存成功!"));
    return true;
}

} // namespace dotsign
