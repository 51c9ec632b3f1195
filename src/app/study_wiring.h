// Connects the tool window's buttons to the study commands, which run the same from here and from the CLI.
#pragma once

class QWidget;

namespace tovi {

class TForm1;
class UserInterface;
struct StudyContext;

// Installs the command handlers of the window; `ctx` must outlive the window's event loop.
void WireStudyCommands(TForm1& window, StudyContext& ctx, UserInterface& ui);

}  // namespace tovi
