// A stop asked from outside while a server runs: Ctrl-C, SIGTERM (a container's stop), a closed
// terminal's SIGHUP and every other signal that would end the process, the console's control
// events on Windows; and output into a closed pipe, which stops the output only.
#include "sim/stop.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <vector>

#include "sim/os.h"

#if !defined(_WIN32)
#include <pthread.h>

#include <cstring>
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

// Linux's number for a hang-up, which a closed console window is: the run ends as after SIGHUP.
constexpr int kHangUp = 1;

// Set once a run that takes the signals is over, saved or not.
HANDLE RunOver() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI RecordConsoleStop(DWORD event) {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The console window closed (a hang-up), or the session ends: the system ends the process
    // as soon as this returns, and a few seconds later anyway. So it waits here while the run
    // stops between steps and saves; the program's own exit then ends the process.
    g_stop_signal.store(kHangUp);
    if (RunOver() != nullptr) WaitForSingleObject(RunOver(), 20'000);
    Sleep(5'000);
    return TRUE;
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // A second one ends the program at once, as the system does without a handler.
  if (g_stop_signal.load() != 0) return FALSE;
  g_stop_signal.store(SIGINT);
  return TRUE;
}

void (*g_previous_term)(int) = SIG_DFL;

#if defined(__clang__) && defined(__x86_64__)
// Under wine on Linux this program is a Linux process, and the signals that wine takes nothing of
// (a closed terminal's SIGHUP, a container's SIGTERM, ...) would end it at once, the world unsaved:
// wine makes a console event of SIGINT only. So the program asks the Linux kernel itself for
// them, and its handler records the stop as the Linux simulator's does. Wine's own signals
// (SIGQUIT, SIGUSR1 and the faults among them) stay wine's.
namespace linux_kernel {

// Linux's own sizes: Windows' long has 32 bits.
constexpr int64_t kSetAction = 13;  // rt_sigaction
constexpr uint64_t kRestorer = 0x04000000;
constexpr uint64_t kResetHandler = 0x80000000;
// SIGHUP, SIGALRM, SIGTERM, SIGXCPU, SIGPWR by their Linux numbers.
constexpr int kSignals[] = {kHangUp, 14, 15, 24, 30};

struct Action {
  void* handler;
  uint64_t flags;
  void* restorer;
  uint64_t mask;
};
Action g_previous[std::size(kSignals)];
bool g_taken = false;

// Called by the kernel, in its own calling convention, on whichever thread the signal meets.
extern "C" __attribute__((sysv_abi)) void MendwellRecordLinuxStop(int signal) {
  g_stop_signal.store(signal);
}

// Where the handler returns to: the kernel's return from a signal (rt_sigreturn).
extern "C" void MendwellLinuxSignalReturn();
__asm__(
    ".text\n"
    ".globl MendwellLinuxSignalReturn\n"
    "MendwellLinuxSignalReturn:\n"
    "  movq $15, %rax\n"
    "  syscall\n"
    "  hlt\n");

void Take() {
  if (!os::UnderWineOnLinux()) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    // No SA_RESTART, and the second signal meets the default action, as on Linux; but for a
    // hang-up, which comes again as the terminal's session ends.
    const uint64_t once = kSignals[i] == kHangUp ? 0 : kResetHandler;
    Action action = {reinterpret_cast<void*>(&MendwellRecordLinuxStop), kRestorer | once,
                     reinterpret_cast<void*>(&MendwellLinuxSignalReturn), 0};
    os::LinuxCall(kSetAction, kSignals[i], reinterpret_cast<int64_t>(&action),
                  reinterpret_cast<int64_t>(&g_previous[i]), sizeof(uint64_t));
  }
  g_taken = true;
}

void GiveBack() {
  if (!g_taken) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    os::LinuxCall(kSetAction, kSignals[i], reinterpret_cast<int64_t>(&g_previous[i]), 0,
                  sizeof(uint64_t));
  }
  g_taken = false;
}

}  // namespace linux_kernel
#endif

#else

// Every signal whose default ends the process and that says nothing of the program's own state
// asks for a stop, so that none loses the world. The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGABRT) keep their default: after one, nothing is worth saving.
const std::vector<int>& Stops() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                             SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) list.push_back(signal);
    return list;
  }();
  return signals;
}

// A write into a closed pipe, or beyond the size the system allows a file, fails instead: the
// output stops there, a save that fails keeps the old one, and the run goes on to its end.
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

// What each signal had before, by its number.
struct sigaction g_previous[NSIG];

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : Stops()) sigaddset(&set, signal);
  return set;
}

#endif

}  // namespace

StopOnSignals::StopOnSignals() {
  g_stop_signal.store(0);
#if defined(_WIN32)
  if (RunOver() != nullptr) ResetEvent(RunOver());
  SetConsoleCtrlHandler(RecordConsoleStop, TRUE);
  // What a program may raise() on itself.
  g_previous_term = std::signal(SIGTERM, RecordStop);
#if defined(__clang__) && defined(__x86_64__)
  linux_kernel::Take();
#endif
#else
  for (const int signal : Stops()) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = RecordStop;
    // No SA_RESTART: a wait for input returns, so the run sees the stop. The second signal meets
    // the default action, which ends the program; but a hang-up comes twice as a terminal
    // closes (from the terminal, then as its session's leader ends), and is one stop.
    action.sa_flags = signal == SIGHUP ? 0 : SA_RESETHAND;
    sigaction(signal, &action, &g_previous[signal]);
  }
  for (const int signal : kIgnored) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    sigaction(signal, &action, &g_previous[signal]);
  }
#endif
}

StopOnSignals::~StopOnSignals() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(RecordConsoleStop, FALSE);
  std::signal(SIGTERM, g_previous_term);
  if (RunOver() != nullptr) SetEvent(RunOver());
#if defined(__clang__) && defined(__x86_64__)
  linux_kernel::GiveBack();
#endif
#else
  for (const int signal : Stops()) sigaction(signal, &g_previous[signal], nullptr);
  for (const int signal : kIgnored) sigaction(signal, &g_previous[signal], nullptr);
#endif
  g_stop_signal.store(0);
}

#if defined(_WIN32)

StopSignalsElsewhere::StopSignalsElsewhere() = default;
StopSignalsElsewhere::~StopSignalsElsewhere() = default;
void TakeStopSignalsHere() {}

#else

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
#if !defined(_WIN32)
  // The system's own abbreviation, as kill -l lists it ("HUP").
  if (const char* name = sigabbrev_np(signal)) return std::string("SIG") + name;
#endif
  switch (signal) {
#if defined(_WIN32)
    case kHangUp:  // Linux's, under wine, or a closed console window
      return "SIGHUP";
#endif
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace mendwell::sim
