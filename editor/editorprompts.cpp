/*
 * Implements the prompts interface with real modal Qt dialogs. Each method opens a box, blocks in
 * its exec loop, and turns the answer into a button, an optional path with a filter index, an
 * optional colour, or a bool. Open and save share one helper, which applies the filters and turns
 * the selected filter into a 1-based index.
 */
#include "editor/editorprompts.h"

#include "editor/tablesizedialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

namespace dotsign {

namespace {

// Runs the dialog modally and returns its first selected path. Cancel or an empty selection gives
// nullopt, and a selected filter that is not in the list counts as entry 1.
std::optional<FileChoice> runFileDialog(QFileDialog& dialog, const QStringList& filters)
{
    dialog.setNameFilters(filters);
    // Keeps the dialog's file model writable rather than read-only.
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Example: with filters {kvf entry, rtf entry} and the rtf entry selected, indexOf gives 1, so
    // filterIndex is 2.
    const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return FileChoice{dialog.selectedFiles().constFirst(), index < 0 ? 1 : index + 1};
}

} // namespace

QMessageBox::StandardButton DialogPrompts::askYesNoCancel(QWidget* parent, const QString& text,
                                                          const QString& caption)
{
    // Yes is the default button, so Enter answers Yes.
    return QMessageBox::question(parent, caption, text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

void DialogPrompts::showMessage(QWidget* parent, const QString& text, const QString& caption)
{
    // Every message uses the warning icon, whatever the text.
    QMessageBox::warning(parent, caption, text);
}

std::optional<FileChoice> DialogPrompts::chooseOpenFile(QWidget* parent, const QString& folder,
                                                        const QStringList& filters)
{
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog, filters);
}

std::optional<FileChoice> DialogPrompts::chooseSaveFile(QWidget* parent, const QString& folder,
                                                        const QStringList& filters)
{
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Matches the first entry, which the dialog selects initially, so a typed name without an
    // extension gets kvf even if the filter is never changed.
    dialog.setDefaultSuffix(QStringLiteral("kvf"));
    // A name typed without an extension gets the one of the chosen entry.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters](const QString& filter) {
                         // indexOf is 0-based, so only the second entry gives rtf; every other
                         // entry falls back to kvf.
                         dialog.setDefaultSuffix(filters.indexOf(filter) == 1 ? QStringLiteral("rtf")
                                                                              : QStringLiteral("kvf"));
                     });
    return runFileDialog(dialog, filters);
}

std::optional<QColor> DialogPrompts::chooseColour(QWidget* parent, const QColor& initial,
                                                  const QString& title)
{
    // getColor returns an invalid colour when cancelled, and that becomes nullopt.
    const QColor colour = QColorDialog::getColor(initial, parent, title);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

bool DialogPrompts::runTableDialog(TableSizeDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

void DialogPrompts::beep()
{
    QApplication::beep();
}

} // namespace dotsign
