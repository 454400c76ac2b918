/*
 * Implements the scripted prompts and the editor fixture. Each prompt call records what it was
 * asked in the public lists, and it answers from fields the test set beforehand. The fixture
 * builds a one-zone project in a temporary folder. It opens and closes the editor the way an
 * operator would. At TearDown it fails the test if any error box was left unclaimed. The two image
 * helpers scan pixels for pure blue, the colour the tests expect at page ends in the preview.
 */
#include "editor/support_editor.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace dotsign::test {

QMessageBox::StandardButton ScriptedPrompts::askYesNoCancel(QWidget*, const QString& text,
                                                            const QString& caption)
{
    questions.append(text);
    questionCaptions.append(caption);
    // Answers are used front to back, one per question. Once the script runs out, every further
    // question gets Cancel, so a question the test did not expect keeps the window open instead of
    // saving.
    return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
}

void ScriptedPrompts::showMessage(QWidget*, const QString& text, const QString& caption)
{
    // Every message is recorded. Only those with 错误 as text or as caption also go to errors, and
    // what is stored there is whichever of the two strings is not 错误.
    messages.append(text);
    messageCaptions.append(caption);
    // The read error of a document names "错误" as its text and the reason as its caption.
    if (caption == QStringLiteral("错误") || text == QStringLiteral("错误"))
        errors.append(text == QStringLiteral("错误") ? caption : text);
}

std::optional<FileChoice> ScriptedPrompts::chooseOpenFile(QWidget*, const QString& folder, const QStringList&)
{
    // Counts the dialog and keeps its folder so tests can check where it opened. The answer is
    // whatever openChoice holds, and nullopt makes the dialog come back empty.
    ++openDialogs;
    lastDialogFolder = folder;
    return openChoice;
}

std::optional<FileChoice> ScriptedPrompts::chooseSaveFile(QWidget*, const QString& folder, const QStringList&)
{
    // Same scheme as the open dialog. A test that leaves saveChoice as nullopt gets a save dialog
    // with no file chosen.
    ++saveDialogs;
    lastDialogFolder = folder;
    return saveChoice;
}

std::optional<QColor> ScriptedPrompts::chooseColour(QWidget*, const QColor&, const QString&)
{
    return colour;
}

bool ScriptedPrompts::runTableDialog(TableSizeDialog& dialog)
{
    // With no scripted answer the table dialog is reported as refused.
    if (!tableAnswer)
        return false;
    return tableAnswer(dialog);
}

void EditorTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // The project file sits in the temporary folder, so every file the editor writes lands there
    // and is removed with the folder.
    state.setProjectFile(dir.path() + QStringLiteral("/Project.kvp"));
    state.currentProgram = 1;
    state.currentZone = 1;
    // Program 1, zone 1 becomes a 64 x 16 document zone, the size most tests check against.
    ZoneRecord& record = zone();
    record.zoneType = ZoneDocument;
    record.zoneWidth = 64;
    record.zoneHeight = 16;
}

void EditorTest::TearDown()
{
    // The QPointer is null once the window has deleted itself, so only an editor that is still
    // open is deleted here.
    if (editor) {
        editor->setModified(false);
        delete editor.data();
    }
    EXPECT_TRUE(prompts.errors.isEmpty()) << "error boxes the test did not expect: "
                                          << prompts.errors.join(QStringLiteral(" | ")).toStdString();
}

DocumentEditor* EditorTest::openEditor()
{
    editor = new DocumentEditor(state, &tableDialog, &prompts);
    QObject::connect(editor.data(), &DocumentEditor::closeAttempted, [this] { ++closeAttempts; });
    editor->show();
    return editor.data();
}

void EditorTest::closeEditor()
{
    editor->close();
    // A window that accepted its close is deleted later. Flushing the DeferredDelete events makes
    // that deletion happen now, so the QPointer already reads null when the close returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void EditorTest::makeDocumentOfHeight(int height)
{
    RichDocument& doc = editor->richDocument();
    doc.clear();
    QTextCursor cursor(doc.document());
    QTextBlockFormat format;
    // A FixedHeight line height makes the paragraph exactly `height` pixels tall whatever the
    // font, so page counts in the tests are predictable.
    format.setLineHeight(height, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(format);
    cursor.insertText(QStringLiteral("LED"));
}

bool isBlueRow(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != QColor(0, 0, 255))
            return false;
    }
    // A zero-width image has no pixels to check, so it reports false instead of passing by
    // default.
    return image.width() > 0;
}

bool hasBluePixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == QColor(0, 0, 255))
                return true;
        }
    }
    return false;
}

} // namespace dotsign::test
