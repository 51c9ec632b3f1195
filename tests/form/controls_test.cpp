// The control model: first-start values, typed access, and setting controls from text.
#include "form/controls.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovi {
namespace {

TEST(Controls, FirstStartShowsTheSettingsDefaults) {
  const Controls c;
  const std::pair<const char*, const char*> texts[] = {
      {"Edit3", "36"},        {"Edit5", "0"},          {"Edit23", "0"},           {"Edit12", "90.0"},
      {"Edit4", "4.0"},       {"Edit38", "300.0"},     {"Edit6", "0.0"},          {"Edit2", "8.0"},
      {"Edit7", "16.0"},      {"Edit11", "1.0"},       {"Edit17", "0"},           {"Edit15", "25"},
      {"Edit19", "200"},      {"Edit20", "3.0"},       {"Edit21", "100"},         {"Edit24", "10"},
      {"Edit25", "2"},        {"Edit13", "0"},         {"Edit18", "0"},           {"Edit22", "10.0"},
      {"Edit8", "75"},        {"Edit40", "300"},       {"Edit27", "TOVI_JIKOKU"}, {"Edit28", "TOVI_TOUJI"},
      {"Edit29", "TOVI_HEKIMEN"}, {"Edit30", "TOVI_HWAKU"}, {"Edit31", "TOVI_HTOJI"}, {"Edit32", "TOVI_NINI"},
      {"Edit33", "TOVI_TENKU"},   {"Edit34", "TOVI_TMEMORI"}, {"Edit35", "TOVI_THATCH"},
      {"Edit36", "TOVI_TSANSYA"}, {"Edit37", "TOVI_TTATEITI"},
      // Not stored in the settings: design values.
      {"Edit41", "1"}, {"Edit10", "1"}, {"Edit26", "0"}, {"Edit16", "1"}, {"Edit14", "1"}, {"Edit9", "4"},
      {"ComboBox1", "都市参照"}};
  for (const auto& [name, text] : texts) EXPECT_EQ(c.text(name), text) << name;

  const std::pair<const char*, int> indices[] = {{"RadioGroup1", 0}, {"RadioGroup2", 0}, {"RadioGroup3", 1},
                                                 {"RadioGroup4", 0}, {"RadioGroup5", 1}, {"RadioGroup6", 1},
                                                 {"PageControl1", 0}};
  for (const auto& [name, index] : indices) EXPECT_EQ(c.itemIndex(name), index) << name;
  EXPECT_EQ(c.items("RadioGroup5")[1], "30秒");
  EXPECT_EQ(c.items("RadioGroup2")[0], "AREA");

  const std::pair<const char*, bool> checks[] = {
      {"CheckBox1", true},  {"CheckBox2", false}, {"CheckBox3", true}, {"CheckBox4", true},  {"CheckBox5", true},
      {"CheckBox6", true},  {"CheckBox7", true},  {"CheckBox8", true}, {"CheckBox9", false}, {"CheckBox10", true},
      {"CheckBox11", true}, {"CheckBox12", false}};
  for (const auto& [name, on] : checks) EXPECT_EQ(c.checked(name), on) << name;

  ASSERT_EQ(c.items("CheckListBox1").size(), 14u);
  EXPECT_EQ(c.items("CheckListBox1").front(), "1.5Hr");
  EXPECT_EQ(c.items("CheckListBox1")[1], "2.0Hr");
  EXPECT_EQ(c.items("CheckListBox1").back(), "8.0Hr");
  for (int i = 0; i < 14; ++i) EXPECT_TRUE(c.itemChecked("CheckListBox1", i)) << i;

  EXPECT_EQ(c.position("UpDown5"), 4);
  EXPECT_EQ(c.minimum("UpDown5"), 2);
  EXPECT_EQ(c.maximum("UpDown5"), 20);
  EXPECT_EQ(c.position("UpDown3"), 500);
  EXPECT_EQ(c.minimum("UpDown2"), 1);
  EXPECT_TRUE(c.readOnly("Edit16"));
  EXPECT_TRUE(c.readOnly("Edit9"));
  EXPECT_EQ(c.items("ComboBox1").size(), 48u);
}

TEST(Controls, OnlyTheStartCommandsAreEnabledAtStart) {
  const Controls c;
  for (const char* name : {"Button2", "Button8", "Button11", "Button9", "Button13", "Button14", "Button15",
                           "Button23", "Button19", "SpeedButton1", "SpeedButton2", "SpeedButton8"}) {
    EXPECT_TRUE(c.enabled(name)) << name;
  }
  for (const char* name : {"Button3", "Button17", "Button10", "Button5", "Button6", "Button7", "Button21",
                           "Button22", "Button12", "Button16", "Button18", "Button24", "Button20", "ShadowCheckButton"}) {
    EXPECT_FALSE(c.enabled(name)) << name;
  }
}

TEST(Controls, GridsStartWithHeadersAndColumnWidths) {
  const Controls c;
  EXPECT_EQ(c.colCount("StringGrid1"), 7);
  EXPECT_EQ(c.cell("StringGrid1", 1, 0), " X座標");
  EXPECT_EQ(c.cell("StringGrid1", 6, 0), " 外接");
  const int widths1[] = {27, 44, 44, 50, 50, 40, 40};
  for (int col = 0; col < 7; ++col) EXPECT_EQ(c.colWidth("StringGrid1", col), widths1[col]) << col;
  EXPECT_EQ(c.colCount("StringGrid2"), 11);
  EXPECT_EQ(c.cell("StringGrid2", 10, 0), " 出時刻 3");
  EXPECT_EQ(c.colWidth("StringGrid2", 0), 30);
  EXPECT_EQ(c.colWidth("StringGrid2", 10), 64);
}

TEST(Controls, UnknownNameOrWrongKindIsAProgrammingError) {
  Controls c;
  EXPECT_THROW(c.text("Edit99"), std::logic_error);
  EXPECT_THROW(c.checked("Edit3"), std::logic_error);
  EXPECT_THROW(c.position("RadioGroup1"), std::logic_error);
  EXPECT_THROW(c.setItemIndex("ComboBox1", 48), std::logic_error);
  EXPECT_THROW(c.cell("StringGrid1", 7, 0), std::logic_error);
  try {
    c.setChecked("Edit12", true);
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Edit12"), std::string::npos);
  }
}

TEST(Controls, UpDownClampsAndShowsItsPositionInTheEdit) {
  Controls c;
  c.setPosition("UpDown5", 30);
  EXPECT_EQ(c.position("UpDown5"), 20);
  EXPECT_EQ(c.text("Edit9"), "20");
  c.setPosition("UpDown2", 7);
  EXPECT_EQ(c.text("Edit16"), "7");
}

TEST(Controls, RadioGroupIndexIsClampedLikeThePlatformDid) {
  Controls c;
  c.setItemIndex("RadioGroup1", 7);
  EXPECT_EQ(c.itemIndex("RadioGroup1"), 2);
  c.setItemIndex("RadioGroup1", -5);
  EXPECT_EQ(c.itemIndex("RadioGroup1"), -1);
}

TEST(Controls, ListenerHearsEachChangeOnce) {
  Controls c;
  std::vector<std::string> heard;
  c.SetChangeListener([&](const std::string& name) { heard.push_back(name); });
  c.setText("Edit4", "5.0");
  c.setText("Edit4", "5.0");  // no change, no call
  c.setPosition("UpDown5", 6);
  EXPECT_EQ(heard, (std::vector<std::string>{"Edit4", "UpDown5", "Edit9"}));
}

struct SetCase {
  const char* name;
  const char* control;
  const char* value;
  bool ok;
};

class ControlsSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(ControlsSet, AcceptsGoodValuesAndExplainsBadOnes) {
  const SetCase& row = GetParam();
  Controls c;
  const Controls before;
  std::string error;
  EXPECT_EQ(c.Set(row.control, row.value, &error), row.ok) << error;
  if (row.ok) {
    EXPECT_TRUE(error.empty());
  } else {
    EXPECT_NE(error.find(row.control), std::string::npos) << error;
    if (c.Has(row.control)) {
      const ControlState& now = c.Get(row.control);
      const ControlState& was = before.Get(row.control);
      EXPECT_EQ(now.text, was.text);
      EXPECT_EQ(now.checked, was.checked);
      EXPECT_EQ(now.itemIndex, was.itemIndex);
      EXPECT_EQ(now.itemChecked, was.itemChecked);
      EXPECT_EQ(now.position, was.position);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ControlsSet,
    ::testing::Values(SetCase{"EditText", "Edit4", "12.5", true},
                      SetCase{"EditJapanese", "Edit27", "時刻", true},
                      SetCase{"EditReadOnly", "Edit9", "5", false},
                      SetCase{"CheckTrue", "CheckBox2", "true", true},
                      SetCase{"CheckZero", "CheckBox11", "0", true},
                      SetCase{"CheckWord", "CheckBox2", "yes", false},
                      SetCase{"RadioIndex", "RadioGroup1", "2", true},
                      SetCase{"RadioTooBig", "RadioGroup1", "3", false},
                      SetCase{"RadioNegative", "RadioGroup5", "-1", false},
                      SetCase{"RadioItemText", "RadioGroup5", "10秒", true},
                      SetCase{"RadioNotAnItem", "RadioGroup5", "15秒", false},
                      SetCase{"ComboIndex", "ComboBox1", "13", true},
                      SetCase{"ComboPastEnd", "ComboBox1", "48", false},
                      SetCase{"ComboItemText", "ComboBox1", "東京  ,35°40′", true},
                      SetCase{"UpDownInRange", "UpDown5", "20", true},
                      SetCase{"UpDownBelow", "UpDown5", "1", false},
                      SetCase{"UpDownTrailingJunk", "UpDown5", "4x", false},
                      SetCase{"ListIndices", "CheckListBox1", "0,3, 13", true},
                      SetCase{"ListEmpty", "CheckListBox1", "", true},
                      SetCase{"ListOutOfRange", "CheckListBox1", "0,14", false},
                      SetCase{"ListJunk", "CheckListBox1", "1,,2", false},
                      SetCase{"ListKey", "CheckListBox1", "chk13=false", true},
                      SetCase{"ListKeyBadIndex", "CheckListBox1", "chk14=true", false},
                      SetCase{"ListKeyBadValue", "CheckListBox1", "chk1=maybe", false},
                      SetCase{"Button", "Button2", "1", false},
                      SetCase{"Grid", "StringGrid1", "x", false},
                      SetCase{"Unknown", "Edit99", "1", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Controls, SetCheckListBoxReplacesAllChecks) {
  Controls c;
  ASSERT_TRUE(c.Set("CheckListBox1", "1,3", nullptr));
  for (int i = 0; i < 14; ++i) EXPECT_EQ(c.itemChecked("CheckListBox1", i), i == 1 || i == 3) << i;
  ASSERT_TRUE(c.Set("CheckListBox1", "chk3=false", nullptr));
  EXPECT_FALSE(c.itemChecked("CheckListBox1", 3));
  EXPECT_TRUE(c.itemChecked("CheckListBox1", 1));
}

TEST(Controls, SetComboBoxShowsTheChosenLine) {
  Controls c;
  ASSERT_TRUE(c.Set("ComboBox1", "13", nullptr));
  EXPECT_EQ(c.text("ComboBox1"), "東京  ,35°40′");
  ASSERT_TRUE(c.Set("ComboBox1", c.items("ComboBox1")[2], nullptr));
  EXPECT_EQ(c.itemIndex("ComboBox1"), 2);
  ASSERT_TRUE(c.Set("RadioGroup5", "60秒", nullptr));
  EXPECT_EQ(c.itemIndex("RadioGroup5"), 2);
}

}  // namespace
}  // namespace tovi
