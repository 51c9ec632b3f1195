// Two-way binding between the Controls model and the widgets of the tool window, matched by name
// (objectName = control name). User edits go to the model; model changes made by commands go to the
// widgets.
#pragma once

#include <QObject>

#include <string>

class QWidget;

namespace tovi {

class Controls;

// The widget that stands for a control of the model, of the type its kind needs, named after it.
QWidget* CreateControlWidget(const Controls& controls, const std::string& name, QWidget* parent);

class ControlsBinding : public QObject {
  Q_OBJECT
 public:
  // Binds every control of the model that has a widget under `root`; takes the model's change listener.
  ControlsBinding(Controls& controls, QWidget* root);
  ~ControlsBinding() override;
  Q_DISABLE_COPY(ControlsBinding)

  // Copies the model's state of one control (or all) into its widget.
  void Refresh(const std::string& name);
  void RefreshAll();
  // True while widgets are being set from the model: their signals then report no user action.
  bool updating() const { return updating_; }

 signals:
  // After the model changed, whoever changed it.
  void modelChanged(const QString& name);

 private:
  void Connect(const std::string& name, QWidget* widget);

  Controls& controls_;
  QWidget* root_ = nullptr;
  // Set while the widgets are being updated from the model, so their change signals are not echoed back.
  bool updating_ = false;
};

}  // namespace tovi
