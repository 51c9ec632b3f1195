// The stand-in widgets of the tool window.
#include "app/widgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace tovi {

UpDownButtons::UpDownButtons(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  QBoxLayout* layout = nullptr;
  if (orientation == Qt::Horizontal) {
    layout = new QHBoxLayout(this);
  } else {
    layout = new QVBoxLayout(this);
  }
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* less = new QToolButton(this);
  auto* more = new QToolButton(this);
  // A vertical pair shows "up" (more) on top like the platform control; a horizontal one "left" first.
  less->setArrowType(orientation == Qt::Horizontal ? Qt::LeftArrow : Qt::DownArrow);
  more->setArrowType(orientation == Qt::Horizontal ? Qt::RightArrow : Qt::UpArrow);
  for (auto* b : {less, more}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  if (orientation == Qt::Horizontal) {
    layout->addWidget(less);
    layout->addWidget(more);
  } else {
    layout->addWidget(more);
    layout->addWidget(less);
  }
  connect(less, &QToolButton::clicked, this, [this] { step(-1); });
  connect(more, &QToolButton::clicked, this, [this] { step(1); });
}

void UpDownButtons::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  setPosition(position_);
}

void UpDownButtons::setPosition(int position) {
  const int clamped = std::clamp(position, minimum_, maximum_);
  if (clamped == position_) return;
  position_ = clamped;
  emit positionChanged(position_);
}

RadioGroupBox::RadioGroupBox(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, title.isEmpty() ? 2 : 0, 2, 0);
  grid->setHorizontalSpacing(2);
  grid->setVerticalSpacing(0);
  const int cols = std::max(1, columns);
  const int rows = (static_cast<int>(items.size()) + cols - 1) / cols;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    buttons_->addButton(button, i);
    // Items run down the first column, then the next, as the platform's radio group placed them.
    grid->addWidget(button, i % rows, i / rows);
  }
  connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroupBox::itemClicked);
}

int RadioGroupBox::itemIndex() const { return buttons_->checkedId(); }

int RadioGroupBox::count() const { return static_cast<int>(buttons_->buttons().size()); }

void RadioGroupBox::setItemIndex(int index) {
  if (index >= 0 && index < count()) {
    buttons_->button(index)->setChecked(true);
    return;
  }
  // An exclusive group cannot show "none" until exclusivity is lifted for a moment.
  buttons_->setExclusive(false);
  for (auto* b : buttons_->buttons()) b->setChecked(false);
  buttons_->setExclusive(true);
}

CheckListBox::CheckListBox(const QStringList& items, int columns, QWidget* parent)
    : QListWidget(parent), columns_(std::max(1, columns)) {
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (const auto& text : items) {
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

bool CheckListBox::isChecked(int index) const {
  const auto* it = item(index);
  return it != nullptr && it->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int index, bool checked) {
  if (auto* it = item(index)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListBox::resizeEvent(QResizeEvent* event) {
  // Fixed column width so that the items fill exactly the requested number of columns.
  const int rows = (count() + columns_ - 1) / columns_;
  const int w = (viewport()->width() - 2) / columns_;
  const int h = rows > 0 ? std::max(12, (viewport()->height() - 2) / rows) : 14;
  setGridSize(QSize(w, h));
  QListWidget::resizeEvent(event);
}

}  // namespace tovi
