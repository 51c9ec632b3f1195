// The result grids' popup commands: reverse the row order, copy everything as tab-separated text.
#pragma once

#include <string>

namespace tovi {

class Controls;
struct FormState;

// StringGrid2 while the 特定点 tab is active, else StringGrid1; remembered in `sg`.
const std::string& PopupTargetGrid(const Controls& controls, FormState& form);

// Reverses the data rows of the target grid in place; the header row stays on top.
void ReverseGridRows(Controls& controls, FormState& form);

// Every row of the target grid, header included, cells joined by tabs and each row ended by CR LF —
// the text that goes to the clipboard.
std::string CopyGridToClipboardText(const Controls& controls, FormState& form);

}  // namespace tovi
