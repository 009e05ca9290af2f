// The host's interface as a plugin imports it: the functions the real version.dll exports.
#include <arkapi/api.h>
#include <utf8/utf8.h>

#include "members.h"
#include "os.h"
#include "process_end.h"
#include "standin/control.h"

namespace ArkApi {

namespace {

// Every export says it was called: while the process exits, any call is a violation.
void Called(std::string_view what, std::string_view more = {}) {
  // Testing the flag first keeps an ordinary call down to one read, without touching the host.
  if (standin::g_process_ending) standin::host().Modules().Called(what, more);
}

}  // namespace

ICommands& GetCommands() {
  Called("the host's GetCommands");
  return standin::host().Registry();
}
IApiUtils& GetApiUtils() {
  Called("the host's GetApiUtils");
  return standin::host().ApiUtils();
}

namespace Tools {
std::string GetCurrentDir() {
  Called("the host's Tools::GetCurrentDir");
  // The option is held in UTF-8; the plugin gets it in the host's code page.
  return standin::ToHostCodePage(standin::host().Options().current_dir);
}
FCharString Utf8Decode(const std::string& text) {
  Called("the host's Tools::Utf8Decode");
  return mendwell::utf8::ToUtf16<FChar>(text);
}
}  // namespace Tools

}  // namespace ArkApi

namespace API {

Timer& Timer::Get() {
  ArkApi::Called("the host's Timer::Get");
  // Runs on each Get, while the static Timer below is made just once.
  standin::host().Timer().Attach();
  static Timer instance;
  return instance;
}

void Timer::DelayExecuteInternal(const std::function<void()>& function, int delay) {
  ArkApi::Called("the host's Timer::DelayExecute");
  standin::host().Timer().DelayExecute(function, delay);
}

}  // namespace API

LPVOID GetAddress(const std::string& name) {
  ArkApi::Called("the host's GetAddress of ", name);
  // A name that is unknown or hidden gives the start of the game's code, not null.
  return standin::LookupFunction(name);
}
DWORD64 GetAddress(const void* base, const std::string& name) {
  ArkApi::Called("the host's GetAddress of ", name);
  // On a null object, an unknown name or an object of another class this is `base` itself, so a
  // null object gives 0.
  return standin::LookupField(base, name);
}
BitField GetBitField(const void* base, const std::string& name) {
  ArkApi::Called("the host's GetBitField of ", name);
  // A field that is found gives the address of its 32-bit word, its bit position, 1 and 4; a
  // failed lookup gives `base`, 0, 0 and 0.
  return standin::LookupBitField(base, name);
}
BitField GetBitField(LPVOID base, const std::string& name) {
  ArkApi::Called("the host's GetBitField of ", name);
  return standin::LookupBitField(base, name);
}
std::vector<std::shared_ptr<spdlog::sinks::sink>>& GetLogSinks() {
  ArkApi::Called("the host's GetLogSinks");
  // The live list, not a copy: a sink that a plugin adds here is later noted as its module's and
  // parked when that module's sinks are withdrawn.
  return standin::host().Log().Sinks();
}
