// Whether the process is exiting (Modules::EndProcess): the process's own state, which every entry
// of the host's and the game's interface reads before anything else, and so kept where the
// library reads it directly, without a look-up of an exported name.
#pragma once

namespace standin {

inline bool g_process_ending = false;

}  // namespace standin
