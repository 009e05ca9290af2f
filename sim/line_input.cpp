// Lines of a script, of standard input and of the prompt, each read whole up to a bound.
#include "sim/line_input.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>

#include <fmt/format.h>

#include "sim/stop.h"

namespace mendwell::sim {
namespace {

// Why the input stopped short, or nothing when it simply ended. std::cin reads through the C
// library's stdin, whose buffer reports a failed read as the end of the input; only stdin's
// error flag tells the two apart.
std::string ReadFailure(std::istream& in, int error) {
  if (&in == &std::cin && std::ferror(stdin)) {
    std::clearerr(stdin);
    return std::generic_category().message(error != 0 ? error : EIO);
  }
  if (in.bad()) return "the stream failed";
  return {};
}

}  // namespace

bool ReadLine(std::istream& in, std::string& line, int number) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  try {
    errno = 0;
    while (true) {
      const std::streambuf::int_type c = buffer->sbumpc();
      if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) {
        const int error = errno;
        in.setstate(std::ios::eofbit);
        // A signal that interrupts the wait for input is a stop, not a failed read.
        if (StopRequested()) {
          if (&in == &std::cin) std::clearerr(stdin);
          return false;
        }
        const std::string failure = ReadFailure(in, error);
        if (!failure.empty()) throw InputError("the input cannot be read: " + failure);
        return !line.empty();
      }
      const char ch = std::streambuf::traits_type::to_char_type(c);
      if (ch == '\n') return true;
      if (line.size() == kLongestLine) {
        throw InputError(fmt::format("{} is longer than {} bytes, the most a line may hold",
                                     number > 0 ? fmt::format("line {}", number) : "the line",
                                     kLongestLine));
      }
      line.push_back(ch);
    }
  } catch (const std::ios_base::failure& failure) {
    // A file's buffer throws on a read error.
    throw InputError("the input cannot be read: " + failure.code().message());
  }
}

}  // namespace mendwell::sim
