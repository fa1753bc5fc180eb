#pragma once

#include <memory>

#include "app/CUpdaterApp.h"
#include "demo/CDevicePanel.h"

namespace krm {

// The updater with the emulated device's panel beside its main window. It has a single-instance
// marker of its own, so the demo and the real updater can run side by side.
class CDemoApp : public CUpdaterApp {
  public:
    static constexpr const char* kMutexName = "TOV820-FW-UPDATER-DEMO-MUTEX";

    explicit CDemoApp(CBusDeviceAdapter& device) : CUpdaterApp(kMutexName), device_(device) {}

    CDevicePanel* Panel() const { return panel_.get(); }

  protected:
    bool InitInstance() override;
    int ExitInstance() override;

  private:
    CBusDeviceAdapter& device_;
    std::unique_ptr<CDevicePanel> panel_;
};

}  // namespace krm
