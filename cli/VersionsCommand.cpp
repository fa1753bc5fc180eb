/*
 * Reads the connected device's versions and prints them as text or JSON. Arguments are checked
 * first, then the bus session is opened, and only then is the device probed. The probed mode goes
 * to the link owner, which opens the link, reads the versions and closes again.
 */
#include <nlohmann/json.hpp>

#include "cli/AccessFix.h"
#include "cli/BusSession.h"
#include "cli/DeviceBusyText.h"
#include "cli/Subcommands.h"
#include "cli/ToolTexts.h"
#include "device/CDeviceCommApp.h"
#include "device/CommandStatus.h"
#include "report/DeviceVersions.h"
#include "report/StatusText.h"
#include "workers/CDeviceWatcher.h"
#include "workers/CLinkOwner.h"

namespace krm {
int RunVersions(ToolContext& context) {
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    BusSession session;
    if (const int usage = session.OpenFor(context); usage != kExitOk) {
        return usage;
    }
    const CDeviceWatcher::Presence presence = CDeviceWatcher::Probe();
    const DeviceMode mode = presence.mode;
    CDeviceCommApp comm;
    CLinkOwner owner(comm);
    if (!owner.OnModeReported(mode)) {
        // Busy and denied access are tested before the mode, so "not found" is said only when
        // neither was reported.
        if (presence.busy || owner.Busy()) {
            context.err << "krm2468-tool: " << kDeviceBusyText << "\n";
        } else if (presence.accessDenied) {
            context.err << "krm2468-tool: " << AccessFix::kDenied << "\n";
            AccessFix().Print(context.err);
        } else if (mode == kModeNoDevice) {
            context.err << "krm2468-tool: " << kNoDeviceFound << "\n";
        } else {
            context.err << "krm2468-tool: a KRM-2468 is connected, but its link could not be "
                           "opened; unplug it and plug it in again\n";
        }
        if (context.options.json) {
            nlohmann::ordered_json json;
            // One status stands for all the causes above; the words on standard error tell them
            // apart.
            json["status"] = kStatusNoLink;
            json["meaning"] = DescribeStatus(kStatusNoLink).meaning;
            context.out << json.dump() << "\n";
        }
        return kExitFailed;
    }
    const CLinkOwner::Versions versions = owner.ReadVersions();
    owner.Close();
    // Asked again after the read: if the owner reports busy now, the versions are dropped instead
    // of printed.
    if (owner.Busy()) {
        context.err << "krm2468-tool: " << kDeviceBusyText << "\n";
        return kExitFailed;
    }

    if (context.options.json) {
        nlohmann::ordered_json json;
        json["mode"] = mode;
        json["versions"] = VersionTexts(versions);
        context.out << json.dump() << "\n";
        return kExitOk;
    }
    context.out << "Device in " << (mode == kModeUpdate ? "update" : "normal") << " mode (" << mode
                << ")\n";
    PrintVersions(context.out, versions);
    return kExitOk;
}

}  // namespace krm
