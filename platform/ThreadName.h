#pragma once

namespace krm {

// Names the calling thread for top, gdb and perf (at most 15 characters show on Linux).
void NameCurrentThread(const char* name);

}  // namespace krm
