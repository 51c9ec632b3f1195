// The program's own boxes and dialogs, each owned by the asking window and kept on top.
#include "app/dialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "form/user_interface.h"

namespace tovi {
namespace {

// Runs the program's modal message boxes and DXF file dialogs. The open and save questions share
// one helper that differs by accept mode, and each box is raised above the tool window before it
// is executed. File questions answer with a path, or an empty string on cancel.
constexpr const char* kDxfFilter = "DXF (*.dxf)";

QString AskDrawingFile(QWidget* owner, const QString& caption, const QString& start, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner, caption, start, QString::fromUtf8(kDxfFilter));
  dialog.setObjectName(QStringLiteral("DrawingFileDialog"));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // A name typed without an extension gets one: "plan" becomes "plan.dxf".
  if (mode == QFileDialog::AcceptSave) dialog.setDefaultSuffix(QStringLiteral("dxf"));
  KeepAboveToolWindow(&dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

// Call it before the dialog is shown, because changing window flags hides a visible widget.
void KeepAboveToolWindow(QWidget* dialog) { dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true); }

void ShowMessage(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok, owner);
  KeepAboveToolWindow(&box);
  box.exec();
}

QMessageBox::StandardButton AskSaveChanges(QWidget* owner) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kApplicationTitle),
                  QStringLiteral("図面は変更されています。保存しますか？"),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
  box.setDefaultButton(QMessageBox::Save);
  KeepAboveToolWindow(&box);
  // Closing the box or pressing Escape counts as Cancel, so callers need no fourth case.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString AskOpenDrawing(QWidget* owner, const QString& caption, const QString& folder) {
  return AskDrawingFile(owner, caption, folder, QFileDialog::AcceptOpen);
}

QString AskSaveDrawing(QWidget* owner, const QString& caption, const QString& path) {
  return AskDrawingFile(owner, caption, path, QFileDialog::AcceptSave);
}

}  // namespace tovi
