/*
 * Tracks one lock through three states: idle, asking (request_ set) and held (lock_ not negative).
 * Acquire starts the asking, Keep ends it, and Release returns to idle from either.
 */
#include "framework/CSleepInhibitor.h"

namespace krm {
namespace {

CSleepInhibitor::Source* installed = nullptr;

CSleepInhibitor::Source& ActiveSource() {
    return installed != nullptr ? *installed : CSleepInhibitor::SystemSource();
}

}  // namespace

CSleepInhibitor::~CSleepInhibitor() {
    Release();
}

void CSleepInhibitor::InstallSource(Source* source) {
    installed = source;
}

void CSleepInhibitor::Acquire(const std::string& who, const std::string& why) {
    if (Held() || Asking()) {
        return;
    }
    Source& source = ActiveSource();
    // Set before Inhibit is called, since the answer may arrive before that returns.
    request_ = std::make_shared<Request>();
    const std::weak_ptr<Request> request = request_;
    // `this` is only touched while the request lives: Release and the destructor end it.
    source.Inhibit(kWhat, who, why, [this, &source, request](int lock) {
        // If Release ran before lock 5 arrives, the request has expired and 5 goes straight back
        // to its source.
        if (!request.expired()) {
            Keep(source, lock);
        } else if (lock >= 0) {
            source.Release(lock);
        }
    });
}

void CSleepInhibitor::Keep(Source& source, int lock) {
    request_.reset();
    if (lock >= 0) {
        lock_ = lock;
        grantedBy_ = &source;
    }
}

void CSleepInhibitor::Release() {
    // Dropping the only owner expires the callback's weak pointer.
    request_.reset();
    if (Held()) {
        grantedBy_->Release(lock_);
        lock_ = -1;
        grantedBy_ = nullptr;
    }
}

}  // namespace krm
