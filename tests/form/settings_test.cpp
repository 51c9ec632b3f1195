// The settings file: defaults, a full round trip, bad values, the window position check, the file's
// layout, its location and its safe replacement.
#include "form/settings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "form/controls.h"
#include "form/regulation_presets.h"
#include "temp_dir.h"

namespace tovi {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TOVI_FIXTURES) / "shell";
constexpr ScreenGeometry kScreen{1920, 1080, 350, 300};

// Every key of the file in its order, as section/key.
const std::vector<std::string> kLayout = {
    "Form/Left",        "Form/Top",         "Common/ido1",      "Common/ido2",      "Common/ido3",
    "Common/makita",    "Common/takasa",    "Common/takasa2",   "Common/kisetsu",   "Tokutei/takasa",
    "Jikoku/NotHoui",   "Jikoku/kaishi",    "Jikoku/owari",     "Jikoku/kankaku",   "Touji/chk0",
    "Touji/chk1",       "Touji/chk2",       "Touji/chk3",       "Touji/chk4",       "Touji/chk5",
    "Touji/chk6",       "Touji/chk7",       "Touji/chk8",       "Touji/chk9",       "Touji/chk10",
    "Touji/chk11",      "Touji/chk12",      "Touji/chk13",      "Touji/kankaku",    "Touji/kankaku2",
    "Touji/kankaku3",   "Touji/tyokusen",   "Touji/tyokuchk",   "Nini/kankaku",     "Hekimen/senjou",
    "Hekimen/block",    "Tenku/Takasa",     "Tenku/Menseki",    "Tenku/Hankei",     "Tenku/Kyuseki",
    "Tenku/Syakudo",    "Tenku/Moji",       "Tenku/tateiti",    "Tenku/HankeiB",    "Tenku/NextRow",
    "Tenku/MemoriB",    "Tenku/HatchB",     "Tenku/Memori",     "Tenku/Hatch",      "Tenku/KyusekiB",
    "Tenku/MojiB",      "Tenku/tateitiB",   "Tenku/IkkatsuA",   "Tenku/IkkatsuB",   "Tenku/Kaiten",
    "Layer/Jikoku",     "Layer/Touji",      "Layer/Hekimen",    "Layer/Hwaku",      "Layer/Htouji",
    "Layer/Nini",       "Layer/Tenku",      "Layer/Tmemori",    "Layer/Thatch",     "Layer/Tsansya",
    "Layer/Ttateiti",   "Hantei/zone",      "Hantei/hokkaido",  "Hantei/t1",        "Hantei/t2"};

// The keys of the file as read from its text, section/key, in order.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  std::string section;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else {
      keys.push_back(section + "/" + line.substr(0, line.find('=')));
    }
  }
  return keys;
}

TEST(Settings, MissingFileGivesFirstStartValuesAndACentredWindow) {
  testing::TempDir dir;
  Controls controls;
  FormState form;
  EXPECT_FALSE(ReadSettings(dir / "none.ini", kScreen, controls, form));
  EXPECT_EQ(form.Left, (1920 - 350) / 2);
  EXPECT_EQ(form.Top, (1080 - 300) / 2);
  EXPECT_EQ(controls.text("Edit4"), "4.0");
  EXPECT_EQ(controls.text("Edit11"), "1.0");
  EXPECT_EQ(controls.itemIndex("RadioGroup3"), 1);
  EXPECT_EQ(controls.itemIndex("RadioGroup4"), 0);
  EXPECT_EQ(controls.text("Edit37"), "TOVI_TTATEITI");
  EXPECT_EQ(controls.text("Edit9"), "4");
}

TEST(Settings, FreshFileHasEveryKeyInOrderWithNiniAfterTyokuchk) {
  testing::TempDir dir;
  const Controls controls;
  FormState form;
  form.Left = 10;
  form.Top = 20;
  ASSERT_TRUE(WriteSettings(dir / "tovi.ini", controls, form, nullptr));
  const std::string text = testing::ReadBytes(dir / "tovi.ini");
  EXPECT_EQ(KeysOf(text), kLayout);
  EXPECT_NE(text.find("[Form]\nLeft=10\nTop=20\n"), std::string::npos);
  EXPECT_NE(text.find("[Touji]\nchk0=1\n"), std::string::npos);
  EXPECT_NE(text.find("kankaku=1\nkankaku2=1\nkankaku3=1\ntyokusen=4\ntyokuchk=1\n\n[Nini]\nkankaku=1\n"),
            std::string::npos);
}

TEST(Settings, RoundTripRestoresEveryStoredControl) {
  testing::TempDir dir;
  Controls written;
  FormState form;
  form.Left = 123;
  form.Top = 45;
  const char* edits[] = {"Edit3",  "Edit5",  "Edit23", "Edit12", "Edit4",  "Edit38", "Edit6",  "Edit2",
                         "Edit7",  "Edit11", "Edit17", "Edit15", "Edit19", "Edit20", "Edit21", "Edit24",
                         "Edit25", "Edit13", "Edit18", "Edit22", "Edit8",  "Edit40", "Edit27", "Edit28",
                         "Edit29", "Edit30", "Edit31", "Edit32", "Edit33", "Edit34", "Edit35", "Edit36",
                         "Edit37", "ShadowCheckT1", "ShadowCheckT2"};
  for (const char* name : edits) written.setText(name, std::string("値 ") + name);
  const char* checks[] = {"CheckBox11", "CheckBox8", "CheckBox4", "CheckBox12", "CheckBox3",
                          "CheckBox5",  "CheckBox9", "CheckBox6", "CheckBox7",  "CheckBox10",
                          "ShadowCheckHokkaido"};
  for (const char* name : checks) written.setChecked(name, !written.checked(name));
  for (int i = 0; i < 14; ++i) written.setItemChecked("CheckListBox1", i, i % 3 == 0);
  const std::pair<const char*, int> radios[] = {
      {"RadioGroup1", 2}, {"RadioGroup3", 0}, {"RadioGroup5", 2}, {"RadioGroup6", 0}, {"RadioGroup2", 1}};
  for (const auto& [name, index] : radios) written.setItemIndex(name, index);
  written.setItemIndex("ShadowCheckZone", 12);
  written.setPosition("UpDown5", 17);
  ASSERT_TRUE(WriteSettings(dir / "tovi.ini", written, form, nullptr));

  Controls read;
  FormState readForm;
  ASSERT_TRUE(ReadSettings(dir / "tovi.ini", kScreen, read, readForm));
  EXPECT_EQ(readForm.Left, 123);
  EXPECT_EQ(readForm.Top, 45);
  for (const char* name : edits) EXPECT_EQ(read.text(name), written.text(name)) << name;
  for (const char* name : checks) EXPECT_EQ(read.checked(name), written.checked(name)) << name;
  for (int i = 0; i < 14; ++i) EXPECT_EQ(read.itemChecked("CheckListBox1", i), i % 3 == 0) << i;
  for (const auto& [name, index] : radios) EXPECT_EQ(read.itemIndex(name), index) << name;
  EXPECT_EQ(read.itemIndex("RadioGroup4"), 1);  // follows RadioGroup2
  EXPECT_EQ(read.itemIndex("ShadowCheckZone"), 12);
  // The zones name the hours of the day the Hokkaido box chose; the typed limits stay as they were.
  EXPECT_EQ(read.items("ShadowCheckZone"), PresetItems(true));
  EXPECT_EQ(read.text("ShadowCheckZone"), PresetItems(true)[12]);
  EXPECT_EQ(read.position("UpDown5"), 17);
  EXPECT_EQ(read.text("Edit9"), "17");
}

TEST(Settings, ValuesAreStoredAsTyped) {
  testing::TempDir dir;
  Controls controls;
  controls.setText("Edit4", "4.50");
  controls.setText("Edit27", "時刻日影");
  ASSERT_TRUE(WriteSettings(dir / "tovi.ini", controls, FormState{}, nullptr));
  const std::string text = testing::ReadBytes(dir / "tovi.ini");
  EXPECT_NE(text.find("\ntakasa=4.50\n"), std::string::npos);
  EXPECT_NE(text.find("\nJikoku=時刻日影\n"), std::string::npos);  // UTF-8
}

TEST(Settings, JunkAndUnusableValuesGiveTheDefaults) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "tovi.ini",
                      "garbage line\n=no key\n[Form\nLeft=abc\n[Common]\nkisetsu=2x\nido1\n"
                      "[Touji]\ntyokusen=9999999999\nkankaku=\nchk3=yes\nchk4=FALSE\n"
                      "[Tenku]\nMenseki= 2 \n\x01\xFF\xFE junk\n[Hantei]\nzone=99\n");
  Controls controls;
  FormState form;
  ASSERT_TRUE(ReadSettings(dir / "tovi.ini", kScreen, controls, form));
  EXPECT_EQ(form.Left, (1920 - 350) / 2);
  EXPECT_EQ(controls.itemIndex("RadioGroup1"), 0);
  EXPECT_EQ(controls.text("Edit3"), "36");
  EXPECT_EQ(controls.position("UpDown5"), 4);
  EXPECT_EQ(controls.itemIndex("RadioGroup3"), 1);
  EXPECT_TRUE(controls.itemChecked("CheckListBox1", 3));
  EXPECT_FALSE(controls.itemChecked("CheckListBox1", 4));
  EXPECT_EQ(controls.itemIndex("RadioGroup2"), 2);
  EXPECT_EQ(controls.itemIndex("RadioGroup4"), 2);
  EXPECT_EQ(controls.itemIndex("ShadowCheckZone"), kDefaultPreset);
}

TEST(Settings, BooleansAcceptNumbersAndWordsInAnyCase) {
  const std::pair<const char*, bool> rows[] = {{"1", true},     {"0", false},    {"true", true},  {"FALSE", false},
                                               {"True", true},  {"2", false},    {"yes", false},  {"", false},
                                               {"-1", false}};
  for (const auto& [stored, expected] : rows) {
    // CheckBox12 defaults to off, so an unusable value reads as false.
    Controls controls;
    FormState form;
    ApplySettings(IniDocument::Parse(std::string("[Hekimen]\nblock=") + stored + "\n"), kScreen, controls, form);
    EXPECT_EQ(controls.checked("CheckBox12"), expected) << stored;
  }
}

TEST(Settings, PositionCheckRecentresEachAxisOnItsOwn) {
  struct Row {
    const char* name;
    int left, top;
    int expectedLeft, expectedTop;
  };
  const Row rows[] = {{"Inside", 100, 200, 100, 200},
                      {"ExactlyAtRightEdge", 1570, 10, 1570, 10},
                      {"PastRightEdge", 1571, 10, 785, 10},
                      {"PastBottomEdge", 10, 781, 10, 390},
                      {"PastBoth", 5000, 5000, 785, 390},
                      {"NegativeIsKept", -20, -30, -20, -30}};
  for (const Row& row : rows) {
    int left = row.left, top = row.top;
    CheckWindowPosition(kScreen, left, top);
    EXPECT_EQ(left, row.expectedLeft) << row.name;
    EXPECT_EQ(top, row.expectedTop) << row.name;
  }
}

TEST(Settings, StoredPositionIsCheckedOnRead) {
  Controls controls;
  FormState form;
  ApplySettings(IniDocument::Parse("[Form]\nLeft=1800\nTop=100\n"), kScreen, controls, form);
  EXPECT_EQ(form.Left, 785);
  EXPECT_EQ(form.Top, 100);
}

TEST(Settings, ShiftJisFileIsReadAndRewrittenAsUtf8KeepingOtherKeys) {
  testing::TempDir dir;
  std::filesystem::copy_file(kFixtures / "settings_sjis.ini", dir / "tovi.ini");
  Controls controls;
  FormState form;
  ASSERT_TRUE(ReadSettings(dir / "tovi.ini", kScreen, controls, form));
  EXPECT_EQ(controls.text("Edit3"), "35");
  EXPECT_EQ(controls.text("Edit27"), "時刻日影");
  EXPECT_EQ(controls.text("Edit28"), "等時間");

  // A key this version does not know survives the rewrite.
  const std::string old = testing::ReadBytes(dir / "tovi.ini");
  testing::WriteBytes(dir / "tovi.ini", old + "[Later]\nfeature=on\n");
  ASSERT_TRUE(WriteSettings(dir / "tovi.ini", controls, form, nullptr));
  const IniDocument rewritten = IniDocument::Parse(testing::ReadBytes(dir / "tovi.ini"));
  EXPECT_EQ(rewritten.Get("layer", "JIKOKU"), "時刻日影");
  EXPECT_EQ(rewritten.Get("Later", "feature"), "on");
}

// Windows editors save INI files as UTF-16 with a mark; they are read like any other.
TEST(Settings, Utf16FileIsReadLikeAnyOther) {
  testing::TempDir dir;
  std::u16string text = u"[Common]\r\nido1=43\r\n[Layer]\r\nJikoku=時刻\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  testing::WriteBytes(dir / "tovi.ini", bytes);
  Controls controls;
  FormState form;
  ASSERT_TRUE(ReadSettings(dir / "tovi.ini", kScreen, controls, form));
  EXPECT_EQ(controls.text("Edit3"), "43");
  EXPECT_EQ(controls.text("Edit27"), "時刻");
}

TEST(Settings, IniDocumentFirstOccurrenceWinsAndKeysIgnoreCase) {
  const IniDocument ini = IniDocument::Parse("[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\nj = spaced value \r\n");
  EXPECT_EQ(ini.Get("a", "K"), "1");
  EXPECT_EQ(ini.Get("A", "j"), "spaced value");
  EXPECT_EQ(ini.Get("B", "k"), std::nullopt);
}

TEST(SettingsPath, OverrideThenPortableFileThenConfigFolder) {
  testing::TempDir dir;
  const auto exe = dir / "tovi";
  const SettingsEnvironment xdg{"/cfg", "/home/u"};
  const SettingsEnvironment noXdg{"", "/home/u"};
  EXPECT_EQ(SettingsPath(exe, xdg, "/x/my.ini"), "/x/my.ini");
  EXPECT_EQ(SettingsPath(exe, xdg, ""), "/cfg/tovi/tovi.ini");
  EXPECT_EQ(SettingsPath(exe, noXdg, ""), "/home/u/.config/tovi/tovi.ini");
  testing::WriteBytes(dir / "tovi.ini", "");
  EXPECT_EQ(SettingsPath(exe, xdg, ""), dir / "tovi.ini");
}

TEST(WriteFileAtomically, CreatesTheFolderAndReplacesTheFile) {
  testing::TempDir dir;
  const auto path = dir / "a" / "b" / "tovi.ini";
  ASSERT_TRUE(WriteFileAtomically(path, "old", nullptr));
  ASSERT_TRUE(WriteFileAtomically(path, "new", nullptr));
  EXPECT_EQ(testing::ReadBytes(path), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST(WriteFileAtomically, ALinkStaysALinkAndItsTargetKeepsItsMode) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "real");
  testing::WriteBytes(dir / "real" / "tovi.ini", "old");
  std::filesystem::permissions(dir / "real" / "tovi.ini", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink("real/tovi.ini", dir / "tovi.ini");
  ASSERT_TRUE(WriteFileAtomically(dir / "tovi.ini", "new", nullptr));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "tovi.ini"));
  EXPECT_EQ(testing::ReadBytes(dir / "real" / "tovi.ini"), "new");
  EXPECT_EQ(std::filesystem::status(dir / "real" / "tovi.ini").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(WriteFileAtomically, FailedReplaceLeavesNoPartialFile) {
  testing::TempDir dir;
  // A folder in the file's place cannot be renamed over.
  std::filesystem::create_directories(dir / "tovi.ini" / "inside");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir / "tovi.ini", "content", &error));
  EXPECT_NE(error.find("tovi.ini"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"tovi.ini"});
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tovi.ini" / "inside"));
}

}  // namespace
}  // namespace tovi
