// The host's interface as a plugin imports it: the functions the real version.dll exports.
#include <arkapi/api.h>

#include "host_impl.h"
#include "members.h"
#include "utf.h"

namespace ArkApi {

ICommands& GetCommands() { return standin::host().Impl(); }
IApiUtils& GetApiUtils() { return standin::host().Impl(); }

namespace Tools {
std::string GetCurrentDir() { return standin::host().Options().current_dir; }
FCharString Utf8Decode(const std::string& text) { return standin::Utf8ToWide(text); }
}  // namespace Tools

}  // namespace ArkApi

namespace API {

Timer& Timer::Get() {
  static Timer instance;
  return instance;
}

void Timer::DelayExecuteInternal(const std::function<void()>& function, int delay) {
  standin::host().Impl().DelayExecute(function, delay);
}

}  // namespace API

LPVOID GetAddress(const std::string& name) { return standin::LookupFunction(name); }
DWORD64 GetAddress(const void* base, const std::string& name) {
  return standin::LookupField(base, name);
}
BitField GetBitField(const void* base, const std::string& name) {
  return standin::LookupBitField(base, name);
}
BitField GetBitField(LPVOID base, const std::string& name) {
  return standin::LookupBitField(base, name);
}
std::vector<std::shared_ptr<spdlog::sinks::sink>>& GetLogSinks() {
  return standin::host().Impl().Log().Sinks();
}
