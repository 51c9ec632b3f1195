// Small widgets that stand in for the platform controls Qt has no exact twin of: the up-down arrow
// pair, the radio group and the check list box.
#pragma once

#include <QGroupBox>
#include <QListWidget>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace tovi {

// Two arrow buttons that step a position within a range; the position shows in an associated edit.
class UpDownButtons : public QWidget {
  Q_OBJECT
 public:
  explicit UpDownButtons(Qt::Orientation orientation, QWidget* parent = nullptr);
  Q_DISABLE_COPY(UpDownButtons)

  int position() const { return position_; }
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  void setRange(int minimum, int maximum);
  // Clamps to the range; emits positionChanged only when the value changes.
  void setPosition(int position);
  void step(int delta) { setPosition(position_ + delta); }

 signals:
  void positionChanged(int position);

 private:
  int position_ = 0;
  int minimum_ = 0;
  int maximum_ = 100;
};

// A titled group of radio buttons laid out in columns; the item index is −1 when none is chosen.
class RadioGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  RadioGroupBox(const QString& title, const QStringList& items, int columns, QWidget* parent = nullptr);
  Q_DISABLE_COPY(RadioGroupBox)

  int itemIndex() const;
  void setItemIndex(int index);
  int count() const;

 signals:
  // A click by the user (not a change made through setItemIndex).
  void itemClicked(int index);

 private:
  QButtonGroup* buttons_ = nullptr;
};

// A list of check boxes flowing top to bottom into a fixed number of columns.
class CheckListBox : public QListWidget {
  Q_OBJECT
 public:
  CheckListBox(const QStringList& items, int columns, QWidget* parent = nullptr);
  Q_DISABLE_COPY(CheckListBox)

  bool isChecked(int index) const;
  void setChecked(int index, bool checked);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int columns_ = 1;
};

}  // namespace tovi
