// Runs parsed script lines against a started server, printing as it goes.
#include <iostream>

#include "sim/script_words.h"

namespace mendwell::sim {

bool Runner::Execute(const Line& line) {
  switch (line.kind) {
    case Line::Kind::kQuit:
      return false;
    case Line::Kind::kExpect: {
      Found found;
      try {
        found = line.expect(server_);
      } catch (const ScriptError& error) {
        found = error.what();
      }
      if (!found) {
        ++met_;
      } else {
        ++failed_;
        std::cout << fmt::format("FAILED line {}: {}\n       found: {}", line.number, line.text,
                                 *found)
                  << std::endl;
      }
      return true;
    }
    case Line::Kind::kStep:
      server_.BeginStep();
      if (echo_ && line.echo) std::cout << "> " << line.text << std::endl;
      try {
        line.step(server_);
      } catch (const std::exception& error) {
        throw ScriptError(fmt::format("line {}: {}", line.number, error.what()));
      }
      return true;
  }
  return true;
}

}  // namespace mendwell::sim
