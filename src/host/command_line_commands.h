// The commands the host's command line understands, each a small state machine fed one answer at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"

namespace tovi {

class CommandLine::Command {
 public:
  enum class Step { Continue, Done, Cancelled };

  virtual ~Command() = default;
  virtual std::string Prompt() const = 0;
  // Only a carriage return ends the answer (file names may hold blanks).
  virtual bool TextAnswer() const { return false; }
  virtual Step Answer(CommandLine& cl, const std::string& answer) = 0;
  // Nothing typed is left at this prompt: a prompt the user answers in the drawing asks the interaction
  // provider; std::nullopt keeps waiting for typed input.
  virtual std::optional<Step> AskUser(CommandLine&) { return std::nullopt; }
  // The command changes the drawing: it runs as one undo group.
  virtual bool Undoable() const { return false; }
  bool undoOpened = false;
};

// Starts the command for a name typed at the idle prompt (or after an apostrophe, transparently). False
// when the name is neither a command nor a system variable; `out` stays empty for a command that
// finished at once (U, a read-only variable).
bool MakeCommand(CommandLine& cl, const std::string& upperName, bool transparent,
                 std::unique_ptr<CommandLine::Command>& out);

// "x,y" or "x,y,z", or "@dx,dy[,dz]" relative to `last`.
std::optional<TAcadPoint> ParseTypedPoint(const std::string& text, const TAcadPoint& last);

}  // namespace tovi
