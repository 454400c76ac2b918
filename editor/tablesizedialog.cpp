/*
 * Builds the insert-table dialog from three groups (size, border widths, border colours) plus a
 * button box. The live values sit in four spin boxes and two colour fields. Each swatch button
 * shows its colour as a framed icon and opens a colour picker. The setters and the picker both
 * repaint the swatch, so field and icon always agree. Only accept copies the widgets into the
 * stored parameters. Cancelling therefore leaves the previous parameters untouched, while the
 * boxes keep what was typed.
 */
#include "editor/tablesizedialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace dotsign {

namespace {

// Creates a spin box clamped to [low, high] that starts at value, with a minimum width of 72
// pixels so that short ranges do not shrink it.
QSpinBox* makeSpinBox(int low, int high, int value, const QString& tip, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setValue(value);
    box->setToolTip(tip);
    box->setMinimumWidth(72);
    return box;
}

} // namespace

TableSizeDialog::TableSizeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("插入表格"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildSizeGroup());
    layout->addWidget(buildWidthGroup());
    layout->addWidget(buildColourGroup());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("取消(&C)"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TableSizeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TableSizeDialog::reject);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* TableSizeDialog::buildSizeGroup()
{
    auto* group = new QGroupBox(tr("表格大小"), this);
    auto* form = new QFormLayout(group);
    // Rows and columns range from 1 to 63 and start at 2, the same as the TableParameters
    // defaults.
    m_rows = makeSpinBox(1, kMaxTableRows, 2, tr("表格的行数"), group);
    m_columns = makeSpinBox(1, kMaxTableColumns, 2, tr("表格的列数"), group);
    form->addRow(tr("行数(&R):"), m_rows);
    form->addRow(tr("列数(&C):"), m_columns);
    return group;
}

QWidget* TableSizeDialog::buildWidthGroup()
{
    auto* group = new QGroupBox(tr("表格边框宽度"), this);
    auto* form = new QFormLayout(group);
    // A width of 0 is allowed; both widths start at 1 like the parameter defaults.
    m_outerWidth = makeSpinBox(0, kMaxTableBorder, 1, tr("表格外框线的宽度（点）"), group);
    m_innerWidth = makeSpinBox(0, kMaxTableBorder, 1, tr("单元格框线的宽度（点）"), group);
    form->addRow(tr("外边框"), m_outerWidth);
    form->addRow(tr("内边框"), m_innerWidth);
    return group;
}

QWidget* TableSizeDialog::buildColourGroup()
{
    auto* group = new QGroupBox(tr("表格边框颜色"), this);
    auto* form = new QFormLayout(group);
    m_outerSwatch = new QToolButton(group);
    m_innerSwatch = new QToolButton(group);
    for (QToolButton* swatch : {m_outerSwatch, m_innerSwatch}) {
        swatch->setIconSize(QSize(48, 16));
        swatch->setToolTip(tr("单击选择颜色"));
    }
    // Painted at once, so the swatches show the initial red before any click.
    paintSwatch(m_outerSwatch, m_outerColour);
    paintSwatch(m_innerSwatch, m_innerColour);
    // Each lambda passes its own swatch and colour field, so one chooser serves both borders.
    connect(m_outerSwatch, &QToolButton::clicked, this,
            [this] { chooseColour(m_outerSwatch, &m_outerColour); });
    connect(m_innerSwatch, &QToolButton::clicked, this,
            [this] { chooseColour(m_innerSwatch, &m_innerColour); });
    form->addRow(tr("外边框"), m_outerSwatch);
    form->addRow(tr("内边框"), m_innerSwatch);
    return group;
}

void TableSizeDialog::chooseColour(QToolButton* swatch, QColor* colour)
{
    const QColor chosen = QColorDialog::getColor(*colour, this, tr("边框颜色"));
    // A cancelled picker yields an invalid colour, which leaves both the field and the swatch
    // unchanged.
    if (!chosen.isValid())
        return;
    *colour = chosen;
    paintSwatch(swatch, chosen);
}

void TableSizeDialog::paintSwatch(QToolButton* swatch, const QColor& colour)
{
    // The pixmap has the swatch's icon size, 48 by 16. Shrinking the rectangle by one pixel keeps
    // its right and bottom edges inside the pixmap, so the grey frame shows on all four sides.
    QPixmap pixmap(swatch->iconSize());
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(QColor(80, 80, 80));
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    swatch->setIcon(QIcon(pixmap));
}

void TableSizeDialog::setOuterColour(const QColor& colour)
{
    // The field and the swatch are updated together, so outerColour() and the icon match.
    m_outerColour = colour;
    paintSwatch(m_outerSwatch, colour);
}

void TableSizeDialog::setInnerColour(const QColor& colour)
{
    m_innerColour = colour;
    paintSwatch(m_innerSwatch, colour);
}

// Copies the boxes only here, then QDialog::accept closes with Accepted, which is the result
// runTableDialog tests.
void TableSizeDialog::accept()
{
    m_parameters.rows = m_rows->value();
    m_parameters.columns = m_columns->value();
    m_parameters.outerBorderWidth = m_outerWidth->value();
    m_parameters.innerBorderWidth = m_innerWidth->value();
    m_parameters.outerBorderColour = m_outerColour;
    m_parameters.innerBorderColour = m_innerColour;
    QDialog::accept();
}

} // namespace dotsign
