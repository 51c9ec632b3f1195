// Message boxes and file dialogs owned by the window that asks. The tool window stays on top of
// everything, so a box owned by the drawing window would open behind it and the program would look
// frozen: every box and dialog here stays on top as well.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tovi {

// A box with an OK button, captioned with the application title.
void ShowMessage(QWidget* owner, const QString& text);

// The unsaved-drawing question: Save, Discard or Cancel, Save by default.
QMessageBox::StandardButton AskSaveChanges(QWidget* owner);

// The DXF file to open, starting in `folder`; empty when the user cancelled.
QString AskOpenDrawing(QWidget* owner, const QString& caption, const QString& folder);
// The DXF file to write, suggesting `path`; the dialog asks before replacing a file. Empty when cancelled.
QString AskSaveDrawing(QWidget* owner, const QString& caption, const QString& path);

// Keeps a top-level dialog above the stay-on-top tool window.
void KeepAboveToolWindow(QWidget* dialog);

}  // namespace tovi
