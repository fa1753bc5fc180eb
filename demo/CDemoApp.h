#pragma once

#include <memory>

#include "app/CUpdaterApp.h"
#include "demo/CDevicePanel.h"

namespace krm {

// The updater with the emulated device's panel beside its main window.
class CDemoApp : public CUpdaterApp {
  public:
    explicit CDemoApp(CBusDeviceAdapter& device) : device_(device) {}

    CDevicePanel* Panel() const { return panel_.get(); }

  protected:
    bool InitInstance() override;
    int ExitInstance() override;

  private:
    CBusDeviceAdapter& device_;
    std::unique_ptr<CDevicePanel> panel_;
};

}  // namespace krm
