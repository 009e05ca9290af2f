// mendwell-check-config: the operator's check of a config.json, a program of its own.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "tools/check_config.h"
#include "utf8/path.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mendwell-check-config FILE\n"
    "Reads FILE as the Mendwell plugin reads its config.json and tells every problem in words.\n"
    "Exit status: 0 when the plugin will run with it as meant, 1 when it has problems, 2 for a\n"
    "wrong command line or a file it could not check (over 16 MiB, or more than the memory).\n";

}  // namespace

int main(int argc, char** argv) {
  // In UTF-8 whatever the platform: on Windows argv would hold a name outside the ANSI code page
  // as "?"s.
  const std::vector<std::string> args = mendwell::cli::Arguments(argc, argv);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() != 1) {
    std::cerr << kUsage;
    return 2;
  }
  return mendwell::checker::CheckConfig(mendwell::utf8::PathFromUtf8(args[0]), std::cout);
}
