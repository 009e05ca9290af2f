// What a module did that the real host would crash or corrupt on: such a run has failed.
#pragma once

#include <string>
#include <vector>

#include "standin/export.h"

namespace standin {

class Log;

class STANDIN_EXPORT Violations {
 public:
  explicit Violations(Log& log) : log_(log) {}
  Violations(const Violations&) = delete;
  Violations& operator=(const Violations&) = delete;

  // One line each, oldest first.
  const std::vector<std::string>& All() const { return texts_; }
  void Clear() { texts_.clear(); }
  // Records one and writes it as an error line through the host's log, loudly.
  void Add(const std::string& text);

 private:
  Log& log_;
  std::vector<std::string> texts_;
};

}  // namespace standin
