#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "firmware/ComponentKind.h"
#include "firmware/ComponentSlot.h"
#include "preflight/PreflightCheck.h"
#include "report/SupportReport.h"
#include "workers/CLinkOwner.h"

namespace krm {

// The support report as the main window knows it when the user asks for one: the program, the
// system, the package it would write, the device with the versions it has read, its last
// preflight checks, the steps of its last update and the trace of its bus.
class WindowReport {
  public:
    struct Facts {
        std::string packageSource;  // "carried" or "file"
        const std::array<ComponentSlot, kComponentKinds>* slots = nullptr;
        std::array<std::string, kComponentKinds> versions;  // as the window shows them
        std::vector<PreflightCheck> checks;
        std::optional<SupportReport::Update> update;
    };

    static SupportReport Of(const Facts& facts);

    // "krm2468-updater 1.0.4", from the version information.
    static std::string ProgramText();
    // The versions the window read, in the form the link owner hands them out; none where the
    // window shows none or "---".
    static CLinkOwner::Versions VersionsOf(const std::array<std::string, kComponentKinds>& shown);
};

}  // namespace krm
