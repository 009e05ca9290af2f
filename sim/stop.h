// A stop asked from outside while a server runs: Ctrl-C, SIGTERM (a container's stop), a closed
// terminal's SIGHUP and every other signal that would end the process, the console's control
// events on Windows; and output into a closed pipe, which stops the output only.
#pragma once

#include <optional>
#include <string>

namespace mendwell::sim {

// Takes the signals for as long as it lives, and gives back what was there before. A signal only
// records that a stop was asked for; the run acts on it between steps, as on `quit`. The same
// signal a second time ends the program at once, as a server's operator expects of Ctrl-C.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
};

// While a thread of its own reads the input, the stop signals go to that thread, so that they end
// its wait for input as they end the program's own otherwise: the thread that makes this keeps
// them off while it lives, and the reader takes them (TakeStopSignalsHere). On Windows the
// console's events come on a thread of their own anyway, and neither does anything.
class StopSignalsElsewhere {
 public:
  StopSignalsElsewhere();
  ~StopSignalsElsewhere();
  StopSignalsElsewhere(const StopSignalsElsewhere&) = delete;
  StopSignalsElsewhere& operator=(const StopSignalsElsewhere&) = delete;
};
void TakeStopSignalsHere();

// The signal that asked for a stop while a StopOnSignals lives, if one did.
std::optional<int> StopRequested();
// "SIGINT", "SIGHUP", ..., or the number.
std::string SignalName(int signal);

}  // namespace mendwell::sim
