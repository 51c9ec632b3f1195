// The parameters of an equal-time diagram as read from the window at the command's start.
#pragma once

#include <string>
#include <vector>

#include "form/controls.h"
#include "form/shared_tables.h"
#include "kernel/sun.h"

namespace tovi {

struct EqualTimeInputs {
  SunSetup sun;
  double h = 0.0;      // measurement plane, drawing units (the edit holds metres)
  double north = 0.0;  // true north, degrees
  double T0 = 0.0;
  double T1 = 0.0;
  int evaluation = -1;       // RadioGroup5's item
  int p = 0;                 // cells per side of the fine pass
  double stepMinutes = 0.0;  // sampling step of the fine pass
  std::vector<int> ticked;   // CheckListBox1's ticked items, in list order
  std::string layer;         // Edit28
  double textHeight = 0.0;   // Edit38
  bool smoothing = false;    // CheckBox8
  int window = 0;            // UpDown5
};

// Reads latitude, season, north, plane height, times, evaluation item, levels, layer, text height and
// smoothing, mirrors them in the GB_ fields and prepares the sun. A number that does not parse gives
// false with a message for the user; nothing else is touched then.
bool ReadEqualTimeInputs(const Controls& controls, const SharedState& shared, FormState& form,
                         EqualTimeInputs& in, std::string* error);

// A level item's hours: its first three characters as a number ("1.5Hr" gives 1.5); 0 when they are none.
double LevelHours(const std::string& item);
// The first ticked item of CheckListBox1, or −2 when none is ticked.
int FirstTickedLevel(const Controls& controls);

}  // namespace tovi
