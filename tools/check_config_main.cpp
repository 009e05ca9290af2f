// mendwell-check-config: the operator's check of a config.json, a program of its own.
#include <iostream>
#include <string_view>

#include "tools/check_config.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mendwell-check-config FILE\n"
    "Reads FILE as the Mendwell plugin reads its config.json and tells every problem in words.\n"
    "Exit status: 0 when the plugin will run with it as meant, 1 when it has problems, 2 for a\n"
    "wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return 2;
  }
  return mendwell::checker::CheckConfig(argv[1], std::cout);
}
