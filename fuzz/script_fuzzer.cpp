// Fuzzes the simulator's script parser: a script it cannot read is a ScriptError, nothing else.
#include "fuzz/harness.h"
#include "sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    mendwell::sim::ParseScript(mendwell::fuzz::AsText(data, size), mendwell::fuzz::Scratch());
  } catch (const mendwell::sim::ScriptError&) {
    // the answer for a script that cannot be parsed
  }
  return 0;
}
