#include "framework/CSleepInhibitor.h"

#include <unistd.h>

#include "framework/CLogindInhibitSource.h"

namespace krm {
namespace {

CSleepInhibitor::Source* installed = nullptr;

CSleepInhibitor::Source& ActiveSource() {
    static CLogindInhibitSource logind;
    return installed != nullptr ? *installed : logind;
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
    fd_ = ActiveSource().Inhibit(QString::fromLatin1(kWhat), who, why);
    return Held();
}

void CSleepInhibitor::Release() {
    if (Held()) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace krm
