/*
 * Holds outputs sorted by due time, so the front entry alone tells what is due next and when.
 */
#include "emulator/COutputQueue.h"

#include <algorithm>

namespace krm {

namespace {

bool IsReport(const std::pair<uint64_t, ModelOutput>& entry) {
    return std::holds_alternative<ModelInputReport>(entry.second);
}

}  // namespace

void COutputQueue::Push(uint64_t dueMs, ModelOutput output) {
    // Inserting before the first strictly later entry keeps equal times in push order: 20 pushed
    // into 10, 20, 30 lands after the old 20.
    const auto later = std::find_if(entries_.begin(), entries_.end(),
                                    [dueMs](const auto& entry) { return entry.first > dueMs; });
    entries_.insert(later, {dueMs, std::move(output)});
}

std::optional<ModelOutput> COutputQueue::PopDue(uint64_t nowMs) {
    if (entries_.empty() || entries_.front().first > nowMs) {
        return std::nullopt;
    }
    ModelOutput output = std::move(entries_.front().second);
    entries_.pop_front();
    return output;
}

std::optional<uint64_t> COutputQueue::NextDue() const {
    if (entries_.empty()) {
        return std::nullopt;
    }
    return entries_.front().first;
}

bool COutputQueue::NextIsReport() const {
    return !entries_.empty() && IsReport(entries_.front());
}

uint64_t COutputQueue::LastReportDue() const {
    // Entries are sorted, so the first report found from the back has the latest due time.
    const auto last = std::find_if(entries_.rbegin(), entries_.rend(), IsReport);
    return last == entries_.rend() ? 0 : last->first;
}

void COutputQueue::DropReports() {
    // Entries that are not reports stay queued, in their order.
    std::erase_if(entries_, IsReport);
}

}  // namespace krm
