#pragma once

#include <cstdint>

namespace krm {

// How far the whole update is, as its owner last learnt it: the entry being written, the
// transfer's own progress in it, and the bytes the device has accepted of the whole job.
struct UpdateProgress {
    uint32_t index = 0;  // of the entry, from 0
    uint32_t count = 0;  // entries in the job
    int value = 0;       // the transfer's progress in that entry, 0 to 100 (the ramp: 1 to 20)
    uint64_t acceptedBytes = 0;
    uint64_t totalBytes = 0;

    // The overall percentage, for the edges that show one: each entry has an equal share, and
    // the ramp before the first entry moves the bar too.
    int Percent() const {
        if (count == 0) {
            return 0;
        }
        return static_cast<int>((index * 100u + static_cast<uint32_t>(value)) / count);
    }
};

}  // namespace krm
