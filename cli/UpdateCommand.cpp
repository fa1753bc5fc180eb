#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/AccessFix.h"
#include "cli/BusSession.h"
#include "cli/DeviceBusyText.h"
#include "cli/DeviceVersions.h"
#include "cli/FileBytes.h"
#include "cli/InterruptNotice.h"
#include "cli/ProgressBar.h"
#include "cli/Subcommands.h"
#include "cli/TerminalWidth.h"
#include "device/CommandStatus.h"
#include "firmware/CFirmFile.h"
#include "firmware/ComponentKind.h"
#include "firmware/SplitPackage.h"
#include "firmware/Versions.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "workers/CDeviceSession.h"

namespace krm {
namespace {

constexpr size_t kLargestPackage = size_t{64} << 20;
constexpr uint32_t kFindDeviceMs = 3000;
constexpr uint32_t kReturnAfterUpdateMs = 30000;
constexpr const char* kNoUpdateNeeded = "No update needed. \r\n\r\nStart update?";
constexpr const char* kUpdated = "Firmware has been updated.";
constexpr const char* kFailed = "Failed to update firmware.";
constexpr const char* kNothingWritten = "No update was written.";

using Slots = std::array<ComponentSlot, kComponentKinds>;

bool LoadPackage(ToolContext& context, const std::optional<std::string>& file, Slots* slots) {
    std::vector<uint8_t> bytes;
    if (file) {
        std::string error;
        auto read = ReadFileBytes(*file, kLargestPackage, &error);
        if (!read) {
            context.err << "krm2468-tool: " << error << "\n";
            return false;
        }
        bytes = std::move(*read);
    } else {
        const std::span<const uint8_t> carried = Resources::Find("BIN", 131);
        bytes.assign(carried.begin(), carried.end());
    }
    if (!SplitPackage(bytes, *slots)) {
        context.err << "krm2468-tool: the package holds no usable component\n";
        return false;
    }
    return true;
}

// The first component that fails its check refuses the whole package: a device must never get
// half of a package, nor hear that a package nobody could write is up to date.
int CheckComponents(ToolContext& context, Slots& slots) {
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        ComponentSlot& slot = slots[kind];
        if (!slot.Present()) {
            continue;
        }
        // The check unmasks in place and restores; the slot's copy is ours to use.
        const int32_t check = CFirmFile::Check(slot.data.get(), slot.length);
        if (check != CFirmFile::kOk) {
            const std::string tag(kComponentTag[kind].begin(), kComponentTag[kind].end());
            context.err << "krm2468-tool: component " << tag << " (slot " << kind
                        << ") fails its check with " << check << "; nothing was sent\n";
            return check == CFirmFile::kCheckFailed ? kStatusIntegrityFailed
                                                    : kStatusComponentRejected;
        }
    }
    return kStatusOk;
}

bool AnyNeedsUpdate(const Slots& slots, const CLinkOwner::Versions& device) {
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (slots[kind].Present() &&
            NeedsUpdate(device[kind].value_or(std::wstring()), slots[kind].versionText)) {
            return true;
        }
    }
    return false;
}

// Asks on the terminal; anything but yes means no. Without a terminal there is nobody to ask.
bool ConfirmAnyway(ToolContext& context) {
    if (!context.terminal) {
        context.err << "krm2468-tool: no update needed; give --yes to write anyway\n";
        return false;
    }
    // The text breaks lines as Windows does; a terminal wants bare line feeds.
    for (const char* c = kNoUpdateNeeded; *c != '\0'; ++c) {
        if (*c != '\r') {
            context.out << *c;
        }
    }
    context.out << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

// The job's entries as the progress line names them: tags without their padding.
std::vector<ProgressBar::Component> ComponentsOf(const Slots& slots) {
    std::vector<ProgressBar::Component> components;
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (slots[kind].Present()) {
            std::string tag(kComponentTag[kind].begin(), kComponentTag[kind].end());
            tag.erase(tag.find_last_not_of(' ') + 1);
            components.push_back({tag, slots[kind].length});
        }
    }
    return components;
}

// `updated` tells a written package from one that was not: both may end with status 0.
int Finish(ToolContext& context, int status, bool updated = false) {
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["status"] = status;
        json["updated"] = updated;
        context.out << json.dump() << "\n";
    }
    return status == 0 ? kExitOk : kExitFailed;
}

// Another program holds the device's update lock: this one sent nothing and leaves it alone.
int RefuseBusy(ToolContext& context) {
    context.err << "krm2468-tool: " << kDeviceBusyText << "\n";
    return Finish(context, kStatusDeviceBusy);
}

}  // namespace

int RunUpdate(ToolContext& context) {
    const std::optional<std::string> packageFile = context.args.TakeOption("--package");
    const bool yes = context.args.TakeFlag("--yes");
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    BusSession bus;
    if (const int usage = bus.OpenFor(context); usage != kExitOk) {
        return usage;
    }
    Slots slots;
    if (!LoadPackage(context, packageFile, &slots)) {
        return kExitFailed;
    }
    if (const int refused = CheckComponents(context, slots); refused != kStatusOk) {
        return Finish(context, refused);
    }
    CDeviceSession session;
    if (!session.Start()) {
        context.err << "krm2468-tool: cannot watch the bus\n";
        return kExitFailed;
    }
    const bool found = session.PumpUntil([&] { return session.LinkOpen() || session.DeviceBusy(); },
                                         kFindDeviceMs);
    if (session.DeviceBusy()) {
        return RefuseBusy(context);
    }
    if (!found) {
        if (session.AccessDenied()) {
            context.err << "krm2468-tool: " << AccessFix::kDenied << "\n";
            AccessFix().Print(context.err);
        } else {
            context.err << "krm2468-tool: no KRM-2468 found\n";
        }
        return Finish(context, kStatusNoLink);
    }
    if (!context.options.json) {
        context.out << "Device versions:\n";
        PrintVersions(context.out, session.Versions());
    }
    if (!yes && !AnyNeedsUpdate(slots, session.Versions()) && !ConfirmAnyway(context)) {
        if (!context.options.json) {
            context.out << kNothingWritten << "\n";
        }
        return Finish(context, kStatusOk);
    }
    ProgressBar bar(context.out, context.terminal, ComponentsOf(slots),
                    [] { return TerminalWidth(STDOUT_FILENO); });
    // With --json standard output carries the status document alone.
    const bool showProgress = !context.options.json;
    if (!session.StartUpdate(UpdateJob::OfSlots(slots),
                             [&bar, showProgress](int percent, const UpdateState& state) {
                                 if (showProgress) {
                                     bar.Show(percent, state, Clock::TickCount());
                                 }
                             })) {
        context.err << "krm2468-tool: " << kFailed << "\n";
        return Finish(context, kStatusNoLink);
    }
    {
        // The sequence's own time-outs bound the wait; giving up sooner would leave the device
        // in its loader.
        const InterruptNotice notice(STDERR_FILENO);
        session.PumpUntil([&] { return session.Result().has_value(); });
    }
    const int status = *session.Result();
    if (status == kStatusDeviceBusy) {
        bar.Close();
        return RefuseBusy(context);
    }
    if (status != kStatusOk) {
        bar.Close();
        context.err << "krm2468-tool: " << kFailed << " (status " << status << ")\n";
        if (session.UpdateModeDenied()) {
            context.err << "krm2468-tool: " << AccessFix::kUpdateModeDenied << "\n";
            AccessFix().Print(context.err);
        }
        return Finish(context, status);
    }
    // The line keeps saying that the device restarts until it is back with its versions.
    const uint32_t reads = session.VersionReads();
    const bool back = session.PumpUntil(
        [&] { return session.VersionReads() > reads && session.Mode() == kModeNormal; },
        kReturnAfterUpdateMs);
    bar.Close();
    if (!context.options.json) {
        context.out << kUpdated << "\n";
        if (back) {
            context.out << "Device versions now:\n";
            PrintVersions(context.out, session.Versions());
        }
    }
    return Finish(context, status, true);
}

}  // namespace krm
