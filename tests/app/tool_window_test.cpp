// The tool window driven through its widgets: key filters, settings in and out, the grid popup, the
// enabling at start and the binding to the control model.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/form_lifecycle.h"
#include "form/controls.h"
#include "form/shared_tables.h"
#include "app/tool_window.h"
#include "app/widgets.h"

namespace tovi {
namespace {

class ToolWindowTest : public ::testing::Test {
 protected:
  template <typename W = QWidget>
  W* Widget(const char* name) {
    auto* w = window.findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* Edit(const char* name) { return Widget<QLineEdit>(name); }

  std::string Start(const std::string& iniText) {
    const auto ini = std::filesystem::path(dir.path().toStdString()) / "tovi.ini";
    if (!iniText.empty()) std::ofstream(ini) << iniText;
    StartOptions options;
    options.exePath = std::filesystem::path(dir.path().toStdString()) / "tovi";
    options.settingsPath = ini;
    options.tmpDir = dir.path().toStdString();
    FormCreate(window, options);
    return ini.string();
  }

  QTemporaryDir dir;
  Controls controls;
  FormState form;
  SharedState shared;
  TForm1 window{ToolState{controls, form, shared}};
};

struct KeyRow {
  const char* edit;
  const char* typed;
  const char* expected;
};

TEST_F(ToolWindowTest, EditsKeepOnlyTheirCharacters) {
  const KeyRow rows[] = {
      {"Edit3", "3a5.-", "35"},      {"Edit5", "4x0.", "40"},       {"Edit12", "-12.5e", "-12.5"},
      {"Edit2", "8.5-", "8.5"},      {"Edit7", "1,6", "16"},        {"Edit11", "0.5h", "0.5"},
      {"Edit4", "-4.0", "4.0"},      {"Edit6", "1.5m", "1.5"},      {"Edit17", "-0.5", "-0.5"},
      {"Edit19", "2/00", "200"},     {"Edit18", "1.-5", "1.5"},     {"Edit20", "3.0 ", "3.0"},
      {"Edit22", "+10.0", "10.0"},   {"Edit15", "2.5", "25"},       {"Edit13", "1-0", "10"},
      {"Edit21", "100.", "100"},     {"Edit24", "10a", "10"},       {"Edit25", "2-", "2"},
      // No filter: everything the user types stays.
      {"Edit23", "12.5x", "12.5x"},  {"Edit38", "a-1", "a-1"},     {"Edit27", "LAYER-1", "LAYER-1"},
  };
  for (const KeyRow& row : rows) {
    QLineEdit* edit = Edit(row.edit);
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(row.typed));
    EXPECT_EQ(edit->text().toStdString(), row.expected) << row.edit;
    EXPECT_EQ(controls.text(row.edit), row.expected) << row.edit << " (model)";
    // Backspace always passes.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QString::fromUtf8(row.expected).chopped(1)) << row.edit;
  }
}

TEST_F(ToolWindowTest, EnterIsSwallowedAndMovesTheFocus) {
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
  const std::pair<const char*, const char*> chain[] = {{"Edit3", "Edit5"}, {"Edit5", "Edit23"}, {"Edit12", "Edit2"},
                                                       {"Edit2", "Edit7"}, {"Edit7", "Edit11"}, {"Edit11", "Edit4"}};
  for (const auto& [from, to] : chain) {
    QLineEdit* edit = Edit(from);
    edit->setFocus();
    bool returned = false;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { returned = true; });
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(returned) << from << ": Enter reached the edit";
    EXPECT_EQ(QApplication::focusWidget(), Edit(to)) << from;
  }
  // An edit without a next field keeps the focus.
  Edit("Edit4")->setFocus();
  QTest::keyClick(Edit("Edit4"), Qt::Key_Enter);
  EXPECT_EQ(QApplication::focusWidget(), Edit("Edit4"));
}

TEST_F(ToolWindowTest, FirstStartShowsTheDefaultsAndTheStartEnabling) {
  Start("");
  EXPECT_EQ(Edit("Edit4")->text(), "4.0");
  EXPECT_EQ(Edit("Edit11")->text(), "1.0");
  EXPECT_EQ(Edit("Edit27")->text(), "TOVI_JIKOKU");
  EXPECT_EQ(Edit("Edit37")->text(), "TOVI_TTATEITI");
  auto* levels = Widget<CheckListBox>("CheckListBox1");
  for (int i = 0; i < 14; ++i) EXPECT_TRUE(levels->isChecked(i)) << i;
  for (const char* name : {"RadioGroup3", "RadioGroup5", "RadioGroup6"}) {
    EXPECT_EQ(Widget<RadioGroupBox>(name)->itemIndex(), 1) << name;
  }
  EXPECT_EQ(Widget<RadioGroupBox>("RadioGroup2")->itemIndex(), 0);
  EXPECT_EQ(Widget<RadioGroupBox>("RadioGroup4")->itemIndex(), 0);
  EXPECT_EQ(Widget<QTabWidget>("PageControl1")->currentIndex(), 0);
  EXPECT_DOUBLE_EQ(shared.SeasonDeclination, -0.4092797095926703);

  const char* enabled[] = {"Button2", "Button8", "Button11", "Button9", "Button13", "Button14",
                           "Button15", "Button23", "Button19", "SpeedButton1", "SpeedButton2", "SpeedButton8"};
  const char* disabled[] = {"Button3",  "Button17", "Button10", "Button6",  "Button5",  "Button7",
                            "Button21", "Button22", "Button12", "Button16", "Button18", "Button24", "Button20",
                            "ShadowCheckButton"};
  for (const char* name : enabled) EXPECT_TRUE(Widget(name)->isEnabled()) << name;
  for (const char* name : disabled) EXPECT_FALSE(Widget(name)->isEnabled()) << name;
  // AREA draws neither table, so their switches start disabled.
  for (const char* name : {"CheckBox3", "CheckBox5", "CheckBox6", "CheckBox7"}) {
    EXPECT_FALSE(Widget(name)->isEnabled()) << name;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(ToolWindowTest, SettingsReachTheWidgetsAndUserEditsAreSaved) {
  const std::string ini = Start(
      "[Common]\nido1=35\nido2=40\nkisetsu=2\n[Touji]\nchk3=0\nkankaku2=2\n[Tenku]\nMenseki=2\n"
      "[Layer]\nJikoku=私の画層\n");
  EXPECT_EQ(Edit("Edit3")->text(), "35");
  EXPECT_EQ(Edit("Edit5")->text(), "40");
  EXPECT_EQ(Widget<RadioGroupBox>("RadioGroup1")->itemIndex(), 2);
  EXPECT_DOUBLE_EQ(shared.SeasonDeclination, 0.4092797095926703);
  EXPECT_FALSE(Widget<CheckListBox>("CheckListBox1")->isChecked(3));
  EXPECT_EQ(Widget<RadioGroupBox>("RadioGroup5")->itemIndex(), 2);
  EXPECT_EQ(Widget<RadioGroupBox>("RadioGroup4")->itemIndex(), 2);
  EXPECT_TRUE(Widget("CheckBox3")->isEnabled());
  EXPECT_EQ(Edit("Edit27")->text(), "私の画層");

  // The user changes a few things through the widgets; the values typed are saved as typed.
  Edit("Edit4")->clear();
  QTest::keyClicks(Edit("Edit4"), "12.50");
  Widget<QCheckBox>("CheckBox11")->click();
  Widget<CheckListBox>("CheckListBox1")->setChecked(0, false);
  std::string error;
  ASSERT_TRUE(FormDestroy(window, ini, &error)) << error;
  const std::string saved = ReadFile(ini);
  for (const char* line : {"takasa=12.50", "NotHoui=0", "chk0=0", "chk3=0", "Menseki=2", "Jikoku=私の画層"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  }
}

TEST_F(ToolWindowTest, SeasonAndCityChoicesFollowTheClicks) {
  Start("");
  auto* seasons = Widget<RadioGroupBox>("RadioGroup1");
  const double expected[] = {-0.4092797095926703, 0.0, 0.4092797095926703};
  for (int i : {1, 2, 0}) {
    seasons->findChildren<QAbstractButton*>().at(i)->click();
    EXPECT_EQ(controls.itemIndex("RadioGroup1"), i);
    EXPECT_DOUBLE_EQ(shared.SeasonDeclination, expected[i]) << i;
  }
  auto* combo = Widget<QComboBox>("ComboBox1");
  const int tokyo = combo->findText(QStringLiteral("東京"), Qt::MatchStartsWith);
  ASSERT_GE(tokyo, 0);
  combo->setCurrentIndex(tokyo);
  emit combo->activated(tokyo);
  EXPECT_EQ(Edit("Edit3")->text(), "35");
  EXPECT_EQ(Edit("Edit5")->text(), "40");
  EXPECT_EQ(Edit("Edit23")->text(), "00");
}

TEST_F(ToolWindowTest, TheCheckGroupFillsTheLimitsFromTheZoneAndHokkaido) {
  Start("");
  auto* zones = Widget<QComboBox>("ShadowCheckZone");
  ASSERT_EQ(zones->count(), 19);
  EXPECT_EQ(zones->currentIndex(), 4);
  // The low-rise zones, clause (一): 1.5 m, 3 h / 2 h.
  zones->setCurrentIndex(0);
  emit zones->activated(0);
  EXPECT_EQ(Edit("ShadowCheckT1")->text(), "3.0");
  EXPECT_EQ(Edit("ShadowCheckT2")->text(), "2.0");
  EXPECT_EQ(Edit("Edit4")->text(), "1.5");
  Widget<QAbstractButton>("ShadowCheckHokkaido")->click();
  EXPECT_TRUE(controls.checked("ShadowCheckHokkaido"));
  EXPECT_EQ(Edit("ShadowCheckT1")->text(), "2.0");
  EXPECT_EQ(Edit("ShadowCheckT2")->text(), "1.5");
  EXPECT_TRUE(zones->itemText(0).endsWith(QStringLiteral("2.0/1.5h")));
  // The verdict the command leaves in the model shows in the group.
  controls.setText("ShadowCheckVerdict", "5m: OK 1.000h / 3.0h");
  EXPECT_EQ(Widget<QLabel>("ShadowCheckVerdict")->text(), QStringLiteral("5m: OK 1.000h / 3.0h"));
}

// Fills a grid of the model with `rows` data rows whose first cell is the row number.
void FillRows(Controls& controls, const std::string& grid, int rows) {
  controls.setRowCount(grid, rows + 1);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 0; c < controls.colCount(grid); ++c) controls.setCell(grid, c, r, std::to_string(r * 100 + c));
  }
}

QStringList FirstColumn(QTableWidget* grid) {
  QStringList column;
  for (int r = 0; r < grid->rowCount(); ++r) column << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
  return column;
}

QAction* MenuAction(QMenu* menu, const char* name) {
  for (QAction* a : menu->actions()) {
    if (a->objectName() == name) return a;
  }
  return nullptr;
}

TEST_F(ToolWindowTest, PopupReversesTheGridOfTheActiveTab) {
  struct Row {
    int tab;
    const char* grid;
    int rows;
    QStringList expected;
  };
  const Row rows[] = {
      {2, "StringGrid2", 0, {}},
      {2, "StringGrid2", 2, {"200", "100"}},
      {2, "StringGrid2", 3, {"300", "200", "100"}},
      {4, "StringGrid1", 4, {"400", "300", "200", "100"}},
      {0, "StringGrid1", 2, {"200", "100"}},  // every tab but 特定点 works on StringGrid1
  };
  QMenu* menu = window.PopupMenu1();
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), "順位を反転");
  EXPECT_TRUE(menu->actions()[1]->isSeparator());
  EXPECT_EQ(menu->actions()[2]->text(), "すべてをクリップボードにコピー");
  for (const Row& row : rows) {
    FillRows(controls, row.grid, row.rows);
    controls.setItemIndex("PageControl1", row.tab);
    MenuAction(menu, "N2")->trigger();
    EXPECT_EQ(window.sg(), row.grid);
    EXPECT_EQ(FirstColumn(Widget<QTableWidget>(row.grid)), row.expected) << row.grid << " " << row.rows;
    EXPECT_EQ(controls.cell(row.grid, 0, 0), "番号") << "the header row stays";
  }
}

TEST_F(ToolWindowTest, RowsOfTheSpecificPointGridMoveByTheirHandle) {
  FillRows(controls, "StringGrid2", 4);
  auto* grid = Widget<QTableWidget>("StringGrid2");
  grid->verticalHeader()->moveSection(0, 2);  // the user drags row 1 below row 3
  EXPECT_EQ(FirstColumn(grid), (QStringList{"200", "300", "100", "400"}));
  EXPECT_EQ(controls.cell("StringGrid2", 0, 3), "100");
  EXPECT_EQ(grid->verticalHeader()->visualIndex(0), 0) << "the widget follows the model, not its own move";
  grid->verticalHeader()->moveSection(3, 0);
  EXPECT_EQ(FirstColumn(grid), (QStringList{"400", "200", "300", "100"}));
  EXPECT_EQ(controls.cell("StringGrid2", 0, 0), "番号");
}

TEST_F(ToolWindowTest, PopupCopiesTheWholeGridAsTabSeparatedLines) {
  FillRows(controls, "StringGrid2", 2);
  controls.setItemIndex("PageControl1", 2);
  MenuAction(window.PopupMenu1(), "N1")->trigger();
  const QString text = QApplication::clipboard()->text();
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 4);  // header, two rows, and the empty rest after the last CR LF
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("番号\t X座標\t Y座標\t 測定点\t 日影時間\t 入時刻 1")));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].split('\t').size(), 11) << i;
  EXPECT_EQ(lines[2].split('\t')[10], "210");
  EXPECT_TRUE(lines[3].isEmpty());
}

TEST_F(ToolWindowTest, ModelChangesReachTheWidgets) {
  controls.setText("Edit12", "45.5");
  controls.setEnabled("Button3", true);
  controls.setChecked("CheckBox2", true);
  controls.setPosition("UpDown5", 25);  // clamped to 20, shown in Edit9
  controls.setText("Label22", "メッシュ 100 x 200");
  EXPECT_EQ(Edit("Edit12")->text(), "45.5");
  EXPECT_TRUE(Widget("Button3")->isEnabled());
  EXPECT_TRUE(Widget<QCheckBox>("CheckBox2")->isChecked());
  EXPECT_EQ(Edit("Edit9")->text(), "20");
  EXPECT_TRUE(Edit("Edit9")->isReadOnly());
  EXPECT_EQ(Widget<QLabel>("Label22")->text(), "メッシュ 100 x 200");
}

TEST_F(ToolWindowTest, TabChangeToEqualTimeByTheUser) {
  Start("");
  std::vector<std::string> events;
  window.SetHandler("CheckListBox1Click", [&](const std::string& sender) { events.push_back(sender); });
  auto* tabs = Widget<QTabWidget>("PageControl1");
  shared.ProgressFlag = true;
  controls.setItemIndex("PageControl1", 1);  // set by code: no change event
  EXPECT_TRUE(shared.ProgressFlag);
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(1);  // as the user's click does
  EXPECT_FALSE(shared.ProgressFlag);
  EXPECT_TRUE(events.empty()) << "Button6 is disabled: no mesh label refresh";
  controls.setEnabled("Button6", true);
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(1);
  EXPECT_EQ(events, std::vector<std::string>{"PageControl1"});
  // Model changes of the level marks are no clicks; the user's are.
  controls.setItemChecked("CheckListBox1", 2, false);
  EXPECT_EQ(events.size(), 1u);
  Widget<CheckListBox>("CheckListBox1")->setChecked(2, true);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_TRUE(controls.itemChecked("CheckListBox1", 2));
}

TEST_F(ToolWindowTest, WindowShapeAndButtons) {
  EXPECT_EQ(window.windowTitle(), "Tovi日影 2023.02.09 Beta");
  EXPECT_EQ(window.size(), QSize(336, 261));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  auto* tabs = Widget<QTabWidget>("PageControl1");
  const QStringList captions = {" 時刻", "等時間", "特定点", "天空１", "天空２", " 設定１", "設定２"};
  ASSERT_EQ(tabs->count(), captions.size());
  for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), captions[i]);
  EXPECT_EQ(Widget("ProgressBar1")->height(), 10);

  // Shared handlers get the sender; stop buttons clear the run flag.
  std::vector<std::string> senders;
  window.SetHandler("Button13Click", [&](const std::string& s) { senders.push_back(s); });
  Widget<QPushButton>("Button13")->click();
  Widget<QPushButton>("Button14")->click();
  EXPECT_EQ(senders, (std::vector<std::string>{"Button13", "Button14"}));
  shared.RunFlag = true;
  controls.setEnabled("Button10", true);
  Widget<QPushButton>("Button10")->click();
  EXPECT_FALSE(shared.RunFlag);
  // Buttons whose commands are still to come do nothing when clicked.
  controls.setEnabled("Button3", true);
  Widget<QPushButton>("Button3")->click();
}

}  // namespace
}  // namespace tovi
