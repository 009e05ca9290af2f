// Runs parsed script lines against a started server, printing as it goes.
#include <iostream>

#include "sim/script_words.h"

namespace mendwell::sim {
namespace {

// A script's line by its number; a line typed at the prompt (number 0) by what was typed.
std::string Where(const Line& line) {
  return line.number > 0 ? fmt::format("line {}", line.number) : Quoted(line.text);
}

}  // namespace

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
        std::cout << (line.number > 0
                          ? fmt::format("FAILED {}: {}\n       found: {}", Where(line), line.text,
                                        *found)
                          : fmt::format("FAILED {}\n       found: {}", Where(line), *found))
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
        throw ScriptError(fmt::format("{}: {}", Where(line), error.what()));
      }
      return true;
  }
  return true;
}

}  // namespace mendwell::sim
