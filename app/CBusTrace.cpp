#include "app/CBusTrace.h"

#include "platform/SystemHidBus.h"
#include "ui/CAppFacts.h"

namespace krm {

CBusTrace::CBusTrace()
    : inner_(&HidBus::Active()),
      innerIsSystems_(inner_ == &SystemHidBus()),
      // The recorder takes lines from the receive thread and the sender's thread at once.
      tracing_(*inner_, [this](const std::string& line) { recorder_.Record(line); }) {
    HidBus::Install(&tracing_);
    CAppFacts::Current().trace = &recorder_;
}

CBusTrace::~CBusTrace() {
    CAppFacts::Current().trace = nullptr;
    HidBus::Install(innerIsSystems_ ? nullptr : inner_);
}

}  // namespace krm
