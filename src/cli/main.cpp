// tovi-cli entry: hands the process arguments and environment to RunCli.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tovi::CliEnvironment env;
  env.exePath = argv[0];
  if (const char* tmp = std::getenv("TMPDIR")) env.tmpDir = tmp;
  env.progress = ::isatty(STDERR_FILENO) == 1;
  return tovi::RunCli(args, std::cout, std::cerr, env);
}
