// Reading the equal-time diagram's parameters.
#include "equaltime/equal_time_inputs.h"

#include "kernel/number_text.h"
#include "shadow/diagram_inputs.h"
#include "shadow/study_context.h"

namespace tovi {

bool ReadEqualTimeInputs(const Controls& controls, const SharedState& shared, FormState& form,
                         EqualTimeInputs& in, std::string* error) {
  double deg = 0, min = 0, sec = 0, north = 0, height = 0, T0 = 0, T1 = 0, text = 0;
  const std::pair<const char*, double*> fields[] = {{"Edit3", &deg},    {"Edit5", &min}, {"Edit23", &sec},
                                                    {"Edit12", &north}, {"Edit4", &height}, {"Edit2", &T0},
                                                    {"Edit7", &T1},     {"Edit38", &text}};
  for (const auto& [name, value] : fields) {
    if (!ParseReal(controls.text(name), *value, error)) return false;
  }
  if (!CheckSunInputs(deg, min, sec, north, error) || !CheckStudyHours(T0, T1, error)) return false;
  form.GB_idodo = deg;
  form.GB_idohun = min;
  form.GB_idobyou = sec;
  form.GB_kisetu = controls.itemIndex("RadioGroup1");
  form.GB_kita = north;
  form.GB_takasa = height * 1000.0;
  form.GB_kaisi = T0;
  form.GB_owari = T1;

  in.sun = PrepareSun(deg, min, sec, shared.SeasonDeclination, north);
  in.h = form.GB_takasa;
  in.north = north;
  in.T0 = T0;
  in.T1 = T1;
  in.evaluation = controls.itemIndex("RadioGroup5");
  in.p = MeshDivisionsFor(in.evaluation);
  in.stepMinutes = EvalStepSeconds[in.evaluation < 0 ? 3 : static_cast<std::size_t>(in.evaluation)] / 60.0;
  in.ticked.clear();
  const int items = static_cast<int>(controls.items("CheckListBox1").size());
  for (int i = 0; i < items; ++i) {
    if (controls.itemChecked("CheckListBox1", i)) in.ticked.push_back(i);
  }
  in.layer = controls.text("Edit28");
  in.textHeight = text;
  in.smoothing = controls.checked("CheckBox8");
  in.window = controls.position("UpDown5");
  return true;
}

double LevelHours(const std::string& item) { return ParseNumber(item.substr(0, 3)).value_or(0.0); }

int FirstTickedLevel(const Controls& controls) {
  const int items = static_cast<int>(controls.items("CheckListBox1").size());
  for (int i = 0; i < items; ++i) {
    if (controls.itemChecked("CheckListBox1", i)) return i;
  }
  return -2;
}

}  // namespace tovi
