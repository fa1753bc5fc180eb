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

bool CSleepInhibitor::Acquire(const QString& who, const QString& why) {
    if (Held()) {
        return true;
    }
    Source& source = ActiveSource();
    lock_ = source.Inhibit(QString::fromLatin1(kWhat), who, why);
    grantedBy_ = Held() ? &source : nullptr;
    return Held();
}

void CSleepInhibitor::Release() {
    if (Held()) {
        grantedBy_->Release(lock_);
        lock_ = -1;
        grantedBy_ = nullptr;
    }
}

}  // namespace krm
