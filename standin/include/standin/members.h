// The game's members by name, as GetAddress and GetBitField find them: what a test hides, what
// a plugin asked for that the host did not know, and on request every name asked for.
#pragma once

#include <functional>
#include <map>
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

  // From now until Reset, counts each name asked for, known or not: what a plugin reads of the
  // game. Off until asked, so that a lookup costs what the host's costs.
  void CountLookups() { counting_ = true; }
  void NoteLookup(std::string_view name) {
    if (counting_) [[unlikely]]
      CountLookup(name);
  }
  // Each name asked for since CountLookups or the last ClearLookups, with how many times.
  const std::map<std::string, int>& Lookups() const { return lookups_; }
  void ClearLookups() { lookups_.clear(); }

  void Reset() {
    hidden_.clear();
    unknown_.clear();
    counting_ = false;
    lookups_.clear();
  }

 private:
  void CountLookup(std::string_view name);

  std::set<std::string, std::less<>> hidden_;
  std::set<std::string, std::less<>> unknown_;
  bool counting_ = false;
  std::map<std::string, int> lookups_;
};

}  // namespace standin
