#include <nlohmann/json.hpp>

#include "cli/BusSession.h"
#include "cli/Subcommands.h"
#include "cli/TextEncoding.h"
#include "device/CDeviceCommApp.h"
#include "workers/CDeviceWatcher.h"
#include "workers/CLinkOwner.h"

namespace krm {
namespace {

constexpr const char* kTags[kComponentKinds] = {"TIPA", "UAMC", "FWUP", "FQI ", "AGPF"};
constexpr const char* kNoVersion = "---";

}  // namespace

int RunVersions(ToolContext& context) {
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    BusSession session;
    std::string error;
    if (!session.Open(context.options, context.err, &error)) {
        return UsageError(context, "--emulate: " + error);
    }
    const DeviceMode mode = CDeviceWatcher::ProbeMode();
    CDeviceCommApp comm;
    CLinkOwner owner(comm);
    if (!owner.OnModeReported(mode)) {
        context.err << "krm2468-tool: no KRM-2468 could be opened\n";
        return kExitFailed;
    }
    const CLinkOwner::Versions versions = owner.ReadVersions();
    owner.Close();

    std::vector<std::string> texts;
    for (const auto& version : versions) {
        texts.push_back(version ? Latin1ToUtf8(*version) : kNoVersion);
    }
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["mode"] = mode;
        json["versions"] = texts;
        context.out << json.dump() << "\n";
        return kExitOk;
    }
    context.out << "Device in " << (mode == kModeUpdate ? "update" : "normal") << " mode (" << mode
                << ")\n";
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        context.out << "  " << kTags[kind] << "  " << texts[kind] << "\n";
    }
    return kExitOk;
}

}  // namespace krm
