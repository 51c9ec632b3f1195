// Widget creation per control kind and the two-way binding with the Controls model.
#include "app/controls_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "form/controls.h"
#include "app/widgets.h"

namespace tovi {
namespace {

// Builds Qt widgets from the Controls model's records and keeps the two sides in step, matched by
// object name. A widget made by CreateControlWidget starts mostly bare; ControlsBinding then wires
// its change signals in Connect and fills it in Refresh. A user action runs from the widget's
// signal into a model setter, while a model change runs through the change listener into Refresh
// and then out as modelChanged. The shared updating_ flag breaks the circle: while Refresh sets a
// widget, the signals this causes are dropped.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QStringList Items(const ControlState& state) {
  QStringList items;
  for (const auto& item : state.items) items << Q(item);
  return items;
}

QTableWidget* MakeGrid() {
  auto* grid = new QTableWidget;
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(19);
  grid->verticalHeader()->setMinimumSectionSize(12);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->horizontalHeader()->setMinimumSectionSize(12);
  grid->horizontalHeader()->setHighlightSections(false);
  // The grid shows no menu of its own; a right click only emits customContextMenuRequested for
  // whoever connects to it.
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  return grid;
}

// Row 0 of the model's grid is the header row; data row r of the model is table row r − 1.
void FillGrid(QTableWidget* grid, const ControlState& s) {
  grid->setColumnCount(s.colCount);
  // With a model rowCount of 4 the table gets 3 rows, because the header row is not a data row. A
  // rowCount of 0 would give −1, hence the floor.
  grid->setRowCount(std::max(0, s.rowCount - 1));
  for (int c = 0; c < s.colCount; ++c) {
    // The model's cells may be fewer than its counts say, so a missing header reads as empty. The
    // same test is made for the data cells below.
    const std::string header = s.cells.empty() || c >= static_cast<int>(s.cells[0].size()) ? "" : s.cells[0][c];
    grid->setHorizontalHeaderItem(c, new QTableWidgetItem(Q(header)));
    // Columns beyond the end of colWidths keep the width they have.
    if (c < static_cast<int>(s.colWidths.size())) grid->setColumnWidth(c, s.colWidths[c]);
  }
  for (int r = 1; r < s.rowCount; ++r) {
    // Rows carry no number of their own: the grid's first column holds it.
    if (grid->verticalHeaderItem(r - 1) == nullptr) grid->setVerticalHeaderItem(r - 1, new QTableWidgetItem(QString()));
    for (int c = 0; c < s.colCount; ++c) {
      const bool has = r < static_cast<int>(s.cells.size()) && c < static_cast<int>(s.cells[r].size());
      const QString text = has ? Q(s.cells[r][c]) : QString();
      // Existing items are reused and only touched when their text differs, which spares the table
      // needless updates on repeated refreshes. The table owns the items given to it.
      auto* item = grid->item(r - 1, c);
      if (item == nullptr) {
        grid->setItem(r - 1, c, new QTableWidgetItem(text));
      } else if (item->text() != text) {
        item->setText(text);
      }
    }
  }
}

}  // namespace

// Only what a constructor needs is taken from the model here; edit and label texts, combo items,
// ranges and positions arrive with the first Refresh. The parent owns the returned widget.
QWidget* CreateControlWidget(const Controls& controls, const std::string& name, QWidget* parent) {
  const ControlState& s = controls.Get(name);
  QWidget* w = nullptr;
  switch (s.kind) {
    case ControlKind::Edit: w = new QLineEdit; break;
    case ControlKind::Label: w = new QLabel; break;
    case ControlKind::CheckBox: w = new QCheckBox(Q(s.text)); break;
    case ControlKind::RadioGroup:
      // The evaluation-time groups stand as a column; the others lie in one row.
      w = new RadioGroupBox(Q(s.text), Items(s), name == "RadioGroup5" || name == "RadioGroup6" ? 1 : 3);
      break;
    case ControlKind::CheckListBox: w = new CheckListBox(Items(s), 2); break;
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox;
      // A list that drops down with a scroll bar: styles that open the popup over the current item ignore
      // the row count and fill the screen's height with all 48 cities.
      combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
      combo->setMaxVisibleItems(16);
      w = combo;
      break;
    }
    case ControlKind::UpDown:
      // The preview's rotation pair lies flat under the image; the others stand beside their edit.
      w = new UpDownButtons(name == "UpDown3" || name == "UpDown4" ? Qt::Horizontal : Qt::Vertical);
      break;
    case ControlKind::Button: w = new QPushButton(Q(s.text)); break;
    case ControlKind::SpeedButton: w = new QToolButton; break;
    case ControlKind::StringGrid: w = MakeGrid(); break;
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar;
      bar->setTextVisible(false);
      w = bar;
      break;
    }
    case ControlKind::PageControl: w = new QTabWidget; break;
  }
  w->setParent(parent);
  // ControlsBinding finds the widget by this name, so a different name would leave the control
  // unbound.
  w->setObjectName(Q(name));
  return w;
}

// The binding is a child of root and goes with it. The model is held by reference and must outlive
// the binding, since the destructor still calls it.
ControlsBinding::ControlsBinding(Controls& controls, QWidget* root) : QObject(root), controls_(controls), root_(root) {
  for (const auto& name : controls_.Names()) {
    // A control without a widget is skipped. One whose widget is created later gets shown by
    // Refresh, which searches anew each time, but its user edits stay unconnected.
    if (auto* w = root_->findChild<QWidget*>(Q(name))) Connect(name, w);
  }
  controls_.SetChangeListener([this](const std::string& name) {
    // The widget is brought up to date first, so receivers of modelChanged find it already showing
    // the new state.
    Refresh(name);
    emit modelChanged(Q(name));
  });
  RefreshAll();
}

// The listener captures this, so leaving it in the model would have the next change call into a
// destroyed object.
ControlsBinding::~ControlsBinding() { controls_.SetChangeListener(nullptr); }

// Picks the signal by the widget's actual type, not by the model's kind. Labels, progress bars,
// push buttons and tool buttons match no branch, so nothing is sent to the model for them.
void ControlsBinding::Connect(const std::string& name, QWidget* w) {
  // The lambdas capture this reference by reference, which binds them to the model itself and not
  // to the local name, so they stay valid after Connect returns.
  Controls& c = controls_;
  // Wraps a handler so that it runs only while updating_ is false. The test is needed because
  // signals such as textChanged, toggled and currentCellChanged also fire when code sets the
  // value.
  auto guarded = [this](auto fn) {
    return [this, fn](auto&&... args) {
      if (!updating_) fn(std::forward<decltype(args)>(args)...);
    };
  };
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    connect(edit, &QLineEdit::textChanged, this, guarded([&c, name](const QString& t) { c.setText(name, S(t)); }));
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    connect(check, &QCheckBox::toggled, this, guarded([&c, name](bool on) { c.setChecked(name, on); }));
  } else if (auto* radio = qobject_cast<RadioGroupBox*>(w)) {
    connect(radio, &RadioGroupBox::itemClicked, this, guarded([&c, name](int i) { c.setItemIndex(name, i); }));
  } else if (auto* list = qobject_cast<CheckListBox*>(w)) {
    connect(list, &QListWidget::itemChanged, this, guarded([&c, name, list](QListWidgetItem* item) {
              c.setItemChecked(name, list->row(item), item->checkState() == Qt::Checked);
            }));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // The model keeps a combo's index and text separately, so a choice sets both. activated fires
    // for user choices only, not for setCurrentIndex.
    connect(combo, &QComboBox::activated, this, guarded([&c, name, combo](int i) {
              c.setItemIndex(name, i);
              c.setText(name, S(combo->itemText(i)));
            }));
  } else if (auto* updown = qobject_cast<UpDownButtons*>(w)) {
    connect(updown, &UpDownButtons::positionChanged, this, guarded([&c, name](int p) { c.setPosition(name, p); }));
  } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    connect(tabs, &QTabWidget::currentChanged, this, guarded([&c, name](int i) { c.setItemIndex(name, i); }));
  } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
    connect(grid, &QTableWidget::currentCellChanged, this,
            guarded([&c, name](int row, int, int, int) {
              // Table row 0 is model row 1, because model row 0 holds the headers. Row −1 means
              // there is no current cell, as after the table is emptied, and leaves the model's
              // row alone.
              if (row >= 0) c.setRow(name, row + 1);
            }));
  }
}

void ControlsBinding::RefreshAll() {
  for (const auto& name : controls_.Names()) Refresh(name);
}

void ControlsBinding::Refresh(const std::string& name) {
  auto* w = root_->findChild<QWidget*>(Q(name));
  if (w == nullptr) return;
  const ControlState& s = controls_.Get(name);
  // The earlier value is restored at the end instead of plain false, so a Refresh nested in
  // another one does not lift the guard too early.
  const bool was = updating_;
  updating_ = true;
  w->setEnabled(s.enabled);
  // An empty hint leaves the widget's present tooltip in place.
  if (!s.hint.empty()) w->setToolTip(Q(s.hint));
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    // setText moves the cursor to the end, so writing back an equal text would disturb a user
    // typing in the middle of the line.
    if (edit->text() != Q(s.text)) edit->setText(Q(s.text));
    edit->setReadOnly(s.readOnly);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(Q(s.text));
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    check->setText(Q(s.text));
    check->setChecked(s.checked);
  } else if (auto* radio = qobject_cast<RadioGroupBox*>(w)) {
    radio->setItemIndex(s.itemIndex);
  } else if (auto* list = qobject_cast<CheckListBox*>(w)) {
    for (int i = 0; i < static_cast<int>(s.itemChecked.size()); ++i) list->setChecked(i, s.itemChecked[i]);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    const QStringList items = Items(s);
    QStringList current;
    for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
    // The list is rebuilt only when its entries differ. Rebuilding also resets the current index,
    // which is why the index is set afterwards in either case.
    if (current != items) {
      combo->clear();
      combo->addItems(items);
    }
    combo->setCurrentIndex(s.itemIndex);
  } else if (auto* updown = qobject_cast<UpDownButtons*>(w)) {
    updown->setRange(s.minimum, s.maximum);
    updown->setPosition(s.position);
  } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    // An index without a matching page is ignored, so the current tab stays.
    if (s.itemIndex >= 0 && s.itemIndex < tabs->count()) tabs->setCurrentIndex(s.itemIndex);
  } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
    FillGrid(grid, s);
  } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    // The range goes first because QProgressBar ignores a value outside it: moving from 0–100 to
    // 0–500 with position 300, the reverse order would lose the 300.
    bar->setRange(s.minimum, s.maximum);
    bar->setValue(s.position);
  } else if (auto* button = qobject_cast<QPushButton*>(w)) {
    button->setText(Q(s.text));
  } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
    // A speed button without a caption shows its glyph, which the window gave it.
    if (!s.text.empty()) tool->setText(Q(s.text));
  }
  updating_ = was;
}

}  // namespace tovi
