/*
 * Edits a copy of a zone's data binding through three line edits (file, field and template), a
 * live preview of what the zone would show now, and the web-editable checkbox. Every edit runs
 * refreshShown, which writes binding() into the private zone copy and resolves it against the
 * project state. The caller's zone is never changed here; binding() and webEditable() hand back
 * the result.
 */
#include "app/databindingdialog.h"

#include "project/databinding.h"
#include "project/zonefiles.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dotsign {

DataBindingDialog::DataBindingDialog(const ProjectState& state, const ZoneRecord& zone, QWidget* parent)
    : QDialog(parent), m_state(state), m_zone(zone)
{
    setObjectName(QStringLiteral("dataBindingDialog"));
    setWindowTitle(tr("数据绑定"));
    m_file = new QLineEdit(zone.binding.file, this);
    m_file->setObjectName(QStringLiteral("dataFileEdit"));
    m_file->setPlaceholderText(tr("不绑定：显示分区自己的文字"));
    auto* browse = new QPushButton(tr("浏览..."), this);
    browse->setObjectName(QStringLiteral("dataFileBrowseButton"));
    m_field = new QLineEdit(zone.binding.field, this);
    m_field->setObjectName(QStringLiteral("dataFieldEdit"));
    m_field->setPlaceholderText(tr("JSON 的键或 CSV 的列名；不填显示整个文件"));
    m_template = new QLineEdit(zone.binding.templateText, this);
    m_template->setObjectName(QStringLiteral("dataTemplateEdit"));
    m_template->setPlaceholderText(tr("例如：今日金价 {gold} 元/克"));
    m_shown = new QLabel(this);
    m_shown->setObjectName(QStringLiteral("dataShownLabel"));
    m_shown->setTextFormat(Qt::PlainText);
    m_shown->setMinimumWidth(360);
    // Room for the glimpse of the data (six lines and a mark that more follow).
    m_shown->setMinimumHeight(m_shown->fontMetrics().lineSpacing() * 7);
    m_shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_editable = new QCheckBox(tr("可在网页上修改此分区的文字"), this);
    m_editable->setObjectName(QStringLiteral("webEditableBox"));
    m_editable->setChecked(zone.webEditable);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(tr("数据文件"), fileRow);
    form->addRow(tr("字段"), m_field);
    form->addRow(tr("模板"), m_template);
    form->addRow(tr("现在显示"), m_shown);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    m_unbind = buttons->addButton(tr("解除绑定"), QDialogButtonBox::ResetRole);
    m_unbind->setObjectName(QStringLiteral("unbindButton"));

    auto* note =
        new QLabel(tr("分区显示数据文件现在的内容；文件改变后，重新发送或由显示屏服务自动发送。"), this);
    note->setWordWrap(true);
    auto* v = new QVBoxLayout(this);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    v->addLayout(form);
    v->addWidget(m_editable);
    v->addWidget(note);
    v->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &DataBindingDialog::browse);
    // Unbinding only clears the three fields and keeps the dialog open. Each clear runs
    // refreshShown through textChanged.
    connect(m_unbind, &QPushButton::clicked, this, [this] {
        m_file->clear();
        m_field->clear();
        m_template->clear();
    });
    for (QLineEdit* edit : {m_file, m_field, m_template})
        connect(edit, &QLineEdit::textChanged, this, &DataBindingDialog::refreshShown);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs once so that the preview and the enabled states match the initial binding before the
    // dialog shows.
    refreshShown();
}

DataBinding DataBindingDialog::binding() const
{
    // File and field are trimmed but the template is kept verbatim, so its spaces survive.
    // Anything isBound rejects becomes an empty binding, so half-filled input never yields a
    // partial one.
    DataBinding b{m_file->text().trimmed(), m_field->text().trimmed(), m_template->text()};
    return b.isBound() ? b : DataBinding{};
}

bool DataBindingDialog::webEditable() const
{
    return m_editable->isChecked();
}

void DataBindingDialog::refreshShown()
{
    m_zone.binding = binding();
    const bool bound = m_zone.binding.isBound();
    // With no binding, the field, template and unbind controls are disabled but keep their text.
    m_field->setEnabled(bound);
    m_template->setEnabled(bound);
    m_unbind->setEnabled(bound);
    if (!bound) {
        m_shown->setStyleSheet(QString());
        m_shown->setText(tr("分区自己的文字"));
        return;
    }
    const BoundText now = resolveBoundText(m_state, m_zone);
    m_shown->setStyleSheet(now.ok ? QString() : QStringLiteral("color: #c62828;"));
    // A glimpse of the data, not all of it: a data file may hold a megabyte.
    constexpr int kShownLines = 6;
    constexpr int kShownColumns = 60;
    if (!now.ok) {
        m_shown->setText(now.error); // one line, whole: it names the file and the field
        if (isVisible())
            adjustSize();
        return;
    }
    // For example, a file of ten 80-character lines shows as six lines, each cut to 60 characters
    // plus an ellipsis. A seventh line holding only an ellipsis marks that more follows.
    const QStringList lines = now.text.split(QLatin1String("\r\n"));
    QStringList shown;
    for (const QString& line : lines.mid(0, kShownLines))
        shown << (line.size() > kShownColumns ? line.left(kShownColumns) + QStringLiteral("…") : line);
    if (lines.size() > kShownLines)
        shown << QStringLiteral("…");
    m_shown->setText(shown.join(QLatin1Char('\n')));
    // The dialog grows with what it shows instead of cutting it off.
    if (isVisible())
        adjustSize();
}

void DataBindingDialog::browse()
{
    // The dialog starts in the project folder, which is also the base for the relative path below.
    const QString folder = projectFolder(m_state);
    const QString chosen = QFileDialog::getOpenFileName(this, tr("选择数据文件"), folder,
                                                        tr("数据文件 (*.txt *.json *.csv);;所有文件 (*)"));
    if (chosen.isEmpty())
        return;
    // A file inside the project folder is kept relative, so the folder can move.
    const QString relative = QDir(folder).relativeFilePath(chosen);
    m_file->setText(relative.startsWith(QLatin1String("..")) ? QDir::toNativeSeparators(chosen) : relative);
}

} // namespace dotsign
