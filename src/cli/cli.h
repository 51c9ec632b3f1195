// tovi-cli: runs study commands on a DXF drawing without a window, answering the drawing's requests
// from scripted answers given on the command line.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tovi {

class Drawing;
class AcadApplication;
class HostChannel;
class Controls;
struct FormState;
class SharedState;
class UserInterface;
class BuildingModel;

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCommandFailed = 1;
inline constexpr int kExitBadInput = 2;

// Everything a command may use; the same objects the window's commands use.
struct CliContext {
  Drawing& drawing;
  AcadApplication& app;
  HostChannel& channel;
  Controls& controls;
  FormState& form;
  SharedState& shared;
  UserInterface& ui;
  std::ostream& out;  // result grids as TSV
  std::ostream& err;  // messages and the host's command-line output
  BuildingModel& model;  // acquired by one command, studied by the next
  std::filesystem::path exeFolder;
  int row = 0;  // --row: the StringGrid1 row the sky-row commands draw, 0 when not given
};

// A command returns 0 on success; anything else ends the run with exit code 1. Exceptions do the same.
using CliCommand = std::function<int(CliContext&)>;

class CommandRegistry {
 public:
  struct Entry {
    std::string summary;
    CliCommand run;
  };
  void Register(const std::string& name, std::string summary, CliCommand run);
  const Entry* Find(const std::string& name) const;
  const std::map<std::string, Entry>& Entries() const { return entries_; }

 private:
  std::map<std::string, Entry> entries_;
};

// The commands tovi-cli knows; each study adds its own in cli_commands.cpp.
const CommandRegistry& BuiltinCommands();
// acquire, preview, time-shadow, animate, true-north (commands_shadow.cpp).
void RegisterShadowCommands(CommandRegistry& registry);
// equal-time (commands_equaltime.cpp).
void RegisterEqualTimeCommands(CommandRegistry& registry);
// points-pick, points-marks, points-recalc, points-table (commands_points.cpp).
void RegisterPointCommands(CommandRegistry& registry);
// sky-points-pick, sky-points-marks, sky-recalc, dimscale, sky-pick-a/b, sky-row-a/b, sky-batch-a/b
// (commands_sky.cpp).
void RegisterSkyCommands(CommandRegistry& registry);
// line-convert, site-boundary (commands_site.cpp).
void RegisterSiteCommands(CommandRegistry& registry);
// wall (commands_wall.cpp).
void RegisterWallCommands(CommandRegistry& registry);

// Where the run happens; main() fills it from the process, tests leave the defaults.
struct CliEnvironment {
  std::filesystem::path exePath = "tovi-cli";
  std::string tmpDir;  // $TMPDIR, may be empty
  bool progress = false;  // stderr is a terminal: the long loops draw a progress bar there
};

// `args` are the arguments after the program name.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& env = {}, const CommandRegistry& registry = BuiltinCommands());

}  // namespace tovi
