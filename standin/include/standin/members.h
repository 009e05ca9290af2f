// The game's members by name, as GetAddress and GetBitField find them: what a test hides, and
// what a plugin asked for that the host did not know.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "standin/export.h"

namespace standin {

class STANDIN_EXPORT Members {
 public:
  Members() = default;
  Members(const Members&) = delete;
  Members& operator=(const Members&) = delete;

  // Makes GetAddress and GetBitField answer for this member as for an unknown name.
  void Hide(const std::string& name) { hidden_.insert(name); }
  void ShowAll() { hidden_.clear(); }
  bool IsHidden(std::string_view name) const {
    return !hidden_.empty() && hidden_.count(name) != 0;
  }
  // The names asked for that the host did not know, which its table now keeps at offset 0.
  void NoteUnknown(const std::string& name) { unknown_.insert(name); }
  std::vector<std::string> Unknown() const { return {unknown_.begin(), unknown_.end()}; }

  void Reset() {
    hidden_.clear();
    unknown_.clear();
  }

 private:
  std::set<std::string, std::less<>> hidden_;
  std::set<std::string, std::less<>> unknown_;
};

}  // namespace standin
