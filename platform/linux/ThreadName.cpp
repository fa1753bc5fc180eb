#include "platform/ThreadName.h"

#include <pthread.h>

#include <string>

namespace krm {

void NameCurrentThread(const char* name) {
    // The kernel keeps 15 characters and refuses a longer name outright.
    const std::string shown = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), shown.c_str());
}

}  // namespace krm
