// A module that adds a log sink of its own to the host's shared list and leaves it there.
#include <arkapi/api.h>

#include <memory>

#if __has_include(<spdlog/version.h>)
#include <spdlog/version.h>
#endif
#include <spdlog/sinks/sink.h>
#if defined(SPDLOG_VER_MAJOR)
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#endif

#include "broken_module.h"

namespace broken_module {
namespace {

#if defined(SPDLOG_VER_MAJOR)
class Sink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg&) override {}
  void flush_() override {}
};
#else
class Sink final : public spdlog::sinks::sink {
 public:
  void log(const spdlog::details::log_msg&) override {}
  void flush() override {}
};
#endif

}  // namespace

bool Attach() {
  GetLogSinks().push_back(std::make_shared<Sink>());
  return true;
}

void Detach() {}

}  // namespace broken_module
