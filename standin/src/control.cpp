// The stand-in host as a whole: its pieces, made together, and what is the host's own.
#include "standin/control.h"

namespace standin {

// Holds the one host that everything shares, built from pieces that reach each other through it,
// and clears those pieces together on request.
HostControl::HostControl()
    : log_(*this),
      violations_(log_),
      modules_(*this),
      registry_(*this),
      api_utils_(*this),
      timer_(*this),
      rcon_(*this) {
  // The log has no logger until its first Configure, so a line written earlier would go through a
  // null pointer.
  Configure({});
}

HostControl::~HostControl() = default;

void HostControl::Configure(const HostOptions& options) {
  options_ = options;
  log_.Configure(options);
}

void HostControl::SetEventPrinter(std::function<void(const std::string&)> printer) {
  printer_ = std::move(printer);
}

void HostControl::Print(const std::string& line) const {
  if (printer_) printer_(line);
}

// Leaves the options and the loaded modules as they are.
void HostControl::Reset() {
  registry_.Reset();
  rcon_.Reset();
  members_.Reset();
  timer_.Reset();
  violations_.Clear();
  log_.Clear();
  printer_ = nullptr;
  ResetStatus();
}

// Never destroyed, as calls may still arrive while the process exits.
HostControl& host() {
  static HostControl* instance = new HostControl;
  return *instance;
}

// The world and the allocator live outside the host, so Reset does not reach them.
HostControl& FreshHost() {
  HostControl& fresh = host();
  fresh.Reset();
  world().Clear();
  world().ClearCalls();
  allocator().ClearErrors();
  return fresh;
}

}  // namespace standin
