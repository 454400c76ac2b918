// Construction of the document editor window: the editing area, the preview,
// the font and spacing boxes and the status bar. The commands, menus and
// toolbars come from the command table (documenteditor_commands.cpp).

#include "editor/documenteditor.h"
#include "editor/documenteditor_actions.h"
#include "editor/documenttextedit.h"
#include "editor/previewpicture.h"
#include "editor/tablesizedialog.h"
#include "project/projectstate.h"
#include "render/fonts.h"
#include "render/richdocumentsafety.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace dotsign {

namespace {

// Sizes offered in the size box. The box is editable, so other sizes can be typed;
// applyFontSizeBox checks them.
const QStringList kFontSizes = {
    QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
    QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
    QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
    QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};

// Colours of the window around the zone's black page.
const QColor kDeskColour(58, 61, 66);
// Background of the scroll area behind the preview picture.
const QColor kPreviewDesk(30, 32, 36);

// Both the main Return key and the keypad Enter count.
bool isEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// "行距" and "下移" change by their arrows only; typed keys are ignored.
bool isTypedKey(const QEvent* event)
{
    // The keys listed pass through: Up, Down and the page keys step the box, Tab and Backtab move
    // focus, and Escape reaches the window. Every other key, digits included, counts as typed and
    // eventFilter swallows it.
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return false;
    default:
        return true;
    }
}

// The line edit inside the spin box is made read-only, so the value can change only through the
// arrows and the stepping keys. If no line edit is found, the box is left editable.
QSpinBox* arrowSpinBox(int low, int high, int value, const QString& tip, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setValue(value);
    box->setToolTip(tip);
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    return box;
}

QLabel* panelLabel(QWidget* parent, int minimumWidth)
{
    auto* label = new QLabel(parent);
    label->setMinimumWidth(minimumWidth);
    label->setContentsMargins(6, 0, 6, 0);
    return label;
}

} // namespace

// Closing the window destroys it, and it blocks every other window while open. Prompts and the
// table dialog can be passed in; otherwise the window makes its own, with the prompts held in
// m_ownPrompts and the dialog as a child of this window, so both go with the window.
DocumentEditor::DocumentEditor(ProjectState& state, TableSizeDialog* tableDialog, EditorPrompts* prompts,
                               QWidget* parent)
    : QMainWindow(parent), m_state(state), m_actions(std::make_unique<Actions>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(editorCaption());
    if (!prompts) {
        m_ownPrompts = std::make_unique<DialogPrompts>();
        prompts = m_ownPrompts.get();
    }
    m_prompts = prompts;
    m_tableDialog = tableDialog ? tableDialog : new TableSizeDialog(this);
    installLedFontSubstitutions();

    m_doc.document()->setUndoRedoEnabled(true);

    // Order matters: the central area creates m_edit and m_splitter, the boxes and actions must
    // exist before the menus, toolbars and connectEditor use them, and the status panels must
    // exist before setStatusText below.
    buildCentralArea();
    buildBoxes();
    buildActions();
    buildMenus();
    buildToolBars();
    buildStatusBar();
    connectEditor();

    const ZoneRecord& record = m_state.currentZoneRecord();
    setEditorWidth(record.zoneWidth + kEditorScrollBarWidth);
    setStatusText(EditorPanelZoneSize, tr("分区大小:%1*%2").arg(record.zoneWidth).arg(record.zoneHeight));
    resize(1100, 680);
    // The editing column needs little more than the zone; the preview gets the rest.
    const int editWidth = std::clamp(record.zoneWidth + kEditorScrollBarWidth + 120, 320, 700);
    m_splitter->setSizes({editWidth, std::max(300, width() - editWidth)});
}

// The document is put on the editor before applyDocumentDefaults runs on it. Wrapping at a fixed
// pixel width gives the line width that DocumentTextEdit::paintEvent uses to mark where the zone
// ends.
void DocumentEditor::buildCentralArea()
{
    auto* edit = new DocumentTextEdit(this);
    m_edit = edit;
    m_edit->setDocument(m_doc.document());
    applyDocumentDefaults(m_doc.document());
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The area is as wide as the zone plus its vertical bar; there is no horizontal one.
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setAcceptRichText(true);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, kDeskColour);
    palette.setColor(QPalette::Text, defaultTextColour());
    palette.setColor(QPalette::Highlight, QColor(70, 120, 200));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_edit->setPalette(palette);
    m_edit->setCursorWidth(2);
    // Pictures that are pasted or dropped go through the same insertImage as the picture command;
    // refusals and cut tables reach the operator as messages.
    connect(edit, &DocumentTextEdit::imageArrived, this, &DocumentEditor::insertImage);
    connect(edit, &DocumentTextEdit::pictureRefused, this,
            [this](const QString& reason) { m_prompts->showMessage(this, reason, tr("错误")); });
    connect(edit, &DocumentTextEdit::pasteShortened, this,
            [this](const QString& note) { m_prompts->showMessage(this, note, tr("提示")); });

    m_preview = new PreviewPicture(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_preview);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setFrameShape(QFrame::NoFrame);
    QPalette desk = scroll->palette();
    desk.setColor(QPalette::Window, kPreviewDesk);
    scroll->setPalette(desk);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->setAutoFillBackground(true);
    // A zoom chosen on the preview picture goes to zoomPreview.
    connect(m_preview, &PreviewPicture::zoomChosen, this, &DocumentEditor::zoomPreview);

    auto* previewGroup = new QGroupBox(tr("分区放大阅览"), this);
    auto* previewLayout = new QVBoxLayout(previewGroup);
    previewLayout->setContentsMargins(4, 4, 4, 4);
    previewLayout->addWidget(scroll);

    auto* editGroup = new QGroupBox(tr("编辑区"), this);
    auto* editLayout = new QVBoxLayout(editGroup);
    editLayout->setContentsMargins(4, 4, 4, 4);
    editLayout->addWidget(m_edit);

    // When the window is resized, the editing side gets three parts of the change and the preview
    // two; neither side can be dragged shut.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(editGroup);
    splitter->addWidget(previewGroup);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    m_splitter = splitter;
}

// Typed entries are not added to the lists, and with no completer a partly typed name is not
// completed. Filters go on the combo boxes and on their line edits, because keys typed in an
// editable combo box reach its line edit.
void DocumentEditor::buildBoxes()
{
    m_fontName = new QComboBox(this);
    m_fontName->setEditable(true);
    m_fontName->setInsertPolicy(QComboBox::NoInsert);
    m_fontName->setCompleter(nullptr);
    m_fontName->addItems(ledFontFamilies());
    m_fontName->setMinimumContentsLength(12);
    m_fontName->setToolTip(tr("字体"));

    m_fontSize = new QComboBox(this);
    m_fontSize->setEditable(true);
    m_fontSize->setInsertPolicy(QComboBox::NoInsert);
    m_fontSize->setCompleter(nullptr);
    m_fontSize->addItems(kFontSizes);
    m_fontSize->setMinimumContentsLength(3);
    m_fontSize->setToolTip(tr("字号"));

    m_lineSpacing = arrowSpinBox(kMinLineSpacing, kMaxLineSpacing, 100, tr("行距（百分比）"), this);
    m_lineSpacing->setSuffix(QStringLiteral("%"));
    m_topMargin = arrowSpinBox(kMinTopMargin, kMaxTopMargin, 0, tr("下移：内容在每页中向下移动的点数"), this);

    for (QWidget* box : {static_cast<QWidget*>(m_fontName), static_cast<QWidget*>(m_fontName->lineEdit()),
                         static_cast<QWidget*>(m_fontSize), static_cast<QWidget*>(m_fontSize->lineEdit()),
                         static_cast<QWidget*>(m_lineSpacing), static_cast<QWidget*>(m_topMargin)})
        box->installEventFilter(this);
    // A name can be applied both by picking it from the list and by editing the text. Each of
    // these routes ends in the same apply method.
    connect(m_fontName, &QComboBox::activated, this, &DocumentEditor::applyFontNameBox);
    connect(m_fontName->lineEdit(), &QLineEdit::editingFinished, this, &DocumentEditor::applyFontNameBox);
    connect(m_fontSize, &QComboBox::activated, this, &DocumentEditor::applyFontSizeBox);
    connect(m_fontSize->lineEdit(), &QLineEdit::editingFinished, this, &DocumentEditor::applyFontSizeBox);
    connect(m_lineSpacing, &QSpinBox::valueChanged, this, &DocumentEditor::lineSpacingChanged);
    connect(m_topMargin, &QSpinBox::valueChanged, this, &DocumentEditor::topMarginChanged);
}

// Enter in a font box applies it at once and is consumed, so the combo box does not handle the key
// itself. In the two spin boxes only typed keys are swallowed; all other events go on to the base
// class.
bool DocumentEditor::eventFilter(QObject* watched, QEvent* event)
{
    const bool fontName = watched == m_fontName || watched == m_fontName->lineEdit();
    const bool fontSize = watched == m_fontSize || watched == m_fontSize->lineEdit();
    if ((fontName || fontSize) && isEnterKey(event)) {
        if (fontName)
            applyFontNameBox();
        else
            applyFontSizeBox();
        return true;
    }
    if ((watched == m_lineSpacing || watched == m_topMargin) && isTypedKey(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Three panels (zone size, info, path); only the path panel stretches to fill the rest of the
// status bar.
void DocumentEditor::buildStatusBar()
{
    m_panels[EditorPanelZoneSize] = panelLabel(this, 150);
    m_panels[EditorPanelInfo] = panelLabel(this, 180);
    m_panels[EditorPanelPath] = panelLabel(this, 200);
    statusBar()->addWidget(m_panels[EditorPanelZoneSize]);
    statusBar()->addWidget(m_panels[EditorPanelInfo]);
    statusBar()->addWidget(m_panels[EditorPanelPath], 1);
}

// The format controls follow both cursor moves and format changes. Cut and copy follow whether a
// selection exists and start disabled. Undo and redo follow the document's own undo stack.
void DocumentEditor::connectEditor()
{
    const Actions& a = *m_actions;
    QTextDocument* doc = m_doc.document();
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, &DocumentEditor::updateFormatControls);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &DocumentEditor::updateFormatControls);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &DocumentEditor::updateTableActions);
    connect(m_edit, &QTextEdit::selectionChanged, this, &DocumentEditor::updateTableActions);
    connect(m_edit, &QTextEdit::copyAvailable, a.cut, &QAction::setEnabled);
    connect(m_edit, &QTextEdit::copyAvailable, a.copy, &QAction::setEnabled);
    connect(doc, &QTextDocument::undoAvailable, a.undo, &QAction::setEnabled);
    connect(doc, &QTextDocument::redoAvailable, a.redo, &QAction::setEnabled);
    a.cut->setEnabled(false);
    a.copy->setEnabled(false);
    updateUndoActions();
    updateTableActions();
}

} // namespace dotsign
