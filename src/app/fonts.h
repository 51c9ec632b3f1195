// The fonts and the icon of the windows.
#pragma once

#include <QFont>
#include <QIcon>

namespace tovi {

// The tool window's "ＭＳ Ｐゴシック" at 12 px: IPAPGothic, else Noto Sans CJK JP.
QFont ToolWindowFont();
// The city list's fixed-pitch "ＭＳ ゴシック": IPAGothic, else Noto Sans Mono CJK JP.
QFont ComboFont();
// Drawn rather than loaded, so the program needs no resource files.
QIcon ProgramIcon();

}  // namespace tovi
