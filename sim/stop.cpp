// A stop asked from outside while a server runs: Ctrl-C, SIGTERM (a container's stop), the
// console's control events on Windows; and output into a closed pipe, which stops the output only.
#include "sim/stop.h"

#include <atomic>
#include <csignal>

#if !defined(_WIN32)
#include <pthread.h>
#endif

#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace mendwell::sim {
namespace {

// Set by a handler, read between steps: the one thing a handler may safely do. Windows runs its
// console handler on a thread of its own, hence an atomic.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RecordStop(int signal) { g_stop_signal.store(signal); }

#if defined(_WIN32)

BOOL WINAPI RecordConsoleStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // A second one ends the program at once, as the system does without a handler.
  if (g_stop_signal.load() != 0) return FALSE;
  g_stop_signal.store(SIGINT);
  return TRUE;
}

void (*g_previous_term)(int) = SIG_DFL;

#else

struct sigaction g_previous[3];
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGPIPE};

#endif

}  // namespace

StopOnSignals::StopOnSignals() {
  g_stop_signal.store(0);
#if defined(_WIN32)
  SetConsoleCtrlHandler(RecordConsoleStop, TRUE);
  // What a program may raise() on itself, and what wine gives for a POSIX SIGTERM.
  g_previous_term = std::signal(SIGTERM, RecordStop);
#else
  for (int i = 0; i < 3; ++i) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    if (kSignals[i] == SIGPIPE) {
      // A write into a closed pipe fails, and the output stops there; the run goes on to its end
      // and saves.
      action.sa_handler = SIG_IGN;
    } else {
      action.sa_handler = RecordStop;
      // No SA_RESTART: a wait for input returns, so the run sees the stop. The second signal
      // meets the default action, which ends the program.
      action.sa_flags = SA_RESETHAND;
    }
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
#endif
}

StopOnSignals::~StopOnSignals() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(RecordConsoleStop, FALSE);
  std::signal(SIGTERM, g_previous_term);
#else
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
#endif
  g_stop_signal.store(0);
}

#if defined(_WIN32)

StopSignalsElsewhere::StopSignalsElsewhere() = default;
StopSignalsElsewhere::~StopSignalsElsewhere() = default;
void TakeStopSignalsHere() {}

#else

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopSignalsElsewhere::StopSignalsElsewhere() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// One that came meanwhile is taken here, as a stop.
StopSignalsElsewhere::~StopSignalsElsewhere() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TakeStopSignalsHere() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

#endif

std::optional<int> StopRequested() {
  const int signal = g_stop_signal.load();
  if (signal == 0) return std::nullopt;
  return signal;
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace mendwell::sim
