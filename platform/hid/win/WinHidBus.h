#pragma once

#include "platform/HidBus.h"

namespace krm {

// The Windows HID bus: SetupAPI lists the present interfaces of the HID device-interface class;
// each is opened without read or write access to ask for its identifiers and report lengths.
class WinHidBus : public HidBus {
  public:
    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;
};

}  // namespace krm
