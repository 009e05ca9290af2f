// Lines of a script, of standard input and of the prompt, each read whole up to a bound.
#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>

namespace mendwell::sim {

// The longest line a script, the standard input or the prompt may give: far more than any
// command needs (a config's text included), and little enough that an endless line such as
// /dev/zero's ends the run instead of filling the memory.
inline constexpr size_t kLongestLine = size_t{1} << 20;

// Input that cannot be read on, or a line beyond kLongestLine: the run ends with exit status 2.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The next line of `in`, without its line end; false at the end of the input, and also once a
// stop was asked for (a signal) while it waited. Throws InputError when the input fails to read,
// or when the line goes beyond kLongestLine; `number` names the line (0: one typed at the prompt).
bool ReadLine(std::istream& in, std::string& line, int number);

}  // namespace mendwell::sim
