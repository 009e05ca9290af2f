// Fuzzes config.json through the real plugin: load, reload, the chat command and a sweep.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mendwell::fuzz::RunPlugin(mendwell::fuzz::AsText(data, size));
  return 0;
}
