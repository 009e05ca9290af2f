// What a module did that the real host would crash or corrupt on, recorded and logged loudly.
#include "standin/violations.h"

#include "standin/log.h"

namespace standin {

void Violations::Add(const std::string& text) {
  texts_.push_back(text);
  log_.Write(kLogError, text);
}

}  // namespace standin
