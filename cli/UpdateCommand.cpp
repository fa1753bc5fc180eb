#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "cli/AccessFix.h"
#include "cli/BusSession.h"
#include "cli/DeviceBusyText.h"
#include "cli/InterruptNotice.h"
#include "cli/ProgressBar.h"
#include "cli/Subcommands.h"
#include "cli/TerminalWidth.h"
#include "cli/ToolTexts.h"
#include "cli/UpdateReport.h"
#include "cli/UpdateReportFile.h"
#include "device/CommandStatus.h"
#include "firmware/CFirmFile.h"
#include "firmware/ComponentKind.h"
#include "firmware/PackageFault.h"
#include "firmware/SplitPackage.h"
#include "firmware/Versions.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "report/DeviceVersions.h"
#include "report/FileBytes.h"
#include "report/PackageComponents.h"
#include "report/TextEncoding.h"
#include "workers/CDeviceSession.h"

namespace krm {
namespace {

constexpr size_t kLargestPackage = size_t{64} << 20;
constexpr uint32_t kFindDeviceMs = 3000;
constexpr const char* kNoUpdateNeeded = "No update needed. \r\n\r\nStart update?";

using Slots = std::array<ComponentSlot, kComponentKinds>;

// Reads the package (the carried one without FILE) and splits it; false when it cannot be read.
// A package the split refuses leaves the slots empty and its fault in `refusal`.
bool LoadPackage(ToolContext& context, const std::optional<std::string>& file, Slots* slots,
                 std::optional<PackageFault>* refusal) {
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
    PackageFault fault;
    if (!SplitPackage(bytes, *slots, &fault)) {
        *refusal = fault;
    }
    return true;
}

// A package that is not whole and sound is refused before the device hears anything: a device
// must never get half of a package, nor hear that a package nobody could write is up to date.
int CheckComponents(ToolContext& context, const std::optional<PackageFault>& refusal) {
    if (!refusal) {
        return kStatusOk;
    }
    context.err << "krm2468-tool: the package is refused and nothing was sent: cannot place "
                << refusal->Describe() << "\n";
    return refusal->reason == PackageFault::Reason::kCheckFailed &&
                   refusal->check == CFirmFile::kCheckFailed
               ? kStatusIntegrityFailed
               : kStatusComponentRejected;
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

// "y" or "yes" in any case, spaces around it allowed; anything else is a no.
bool IsYes(std::string answer) {
    const size_t first = answer.find_first_not_of(" \t\r");
    const size_t last = answer.find_last_not_of(" \t\r");
    answer = first == std::string::npos ? std::string() : answer.substr(first, last - first + 1);
    std::ranges::transform(answer, answer.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes";
}

// Asks on the terminal; anything but yes means no. Without a terminal there is nobody to ask.
// The question goes to standard error, so that standard output keeps its document.
bool ConfirmAnyway(ToolContext& context) {
    if (!context.terminal) {
        context.err << "krm2468-tool: no update needed; give --yes to write anyway\n";
        return false;
    }
    // The text breaks lines as Windows does; a terminal wants bare line feeds.
    for (const char* c = kNoUpdateNeeded; *c != '\0'; ++c) {
        if (*c != '\r') {
            context.err << *c;
        }
    }
    context.err << " [y/N] " << std::flush;
    std::string answer;
    return std::getline(context.in, answer) && IsYes(answer);
}

// The job's entries as the progress line names them: tags without their padding.
std::vector<ProgressBar::Component> ComponentsOf(const Slots& slots) {
    std::vector<ProgressBar::Component> components;
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (slots[kind].Present()) {
            components.push_back({ComponentName(kind), slots[kind].length});
        }
    }
    return components;
}

std::vector<std::string> TagsOf(const std::vector<ProgressBar::Component>& components) {
    std::vector<std::string> tags;
    for (const ProgressBar::Component& component : components) {
        tags.push_back(component.tag);
    }
    return tags;
}

// Which version goes over which, before anything is written.
void SayWhatIsWritten(ToolContext& context, const Slots& slots,
                      const CLinkOwner::Versions& device) {
    const std::vector<std::string> now = VersionTexts(device);
    context.out << "Writing:\n";
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (slots[kind].Present()) {
            context.out << "  " << ComponentName(kind) << "  " << now[kind] << " -> "
                        << Latin1ToUtf8(slots[kind].versionText) << "\n";
        }
    }
    context.out << "Do not unplug the KRM-2468 until the update has ended.\n";
}

// Looks for the device for a while: the link is open once the watcher has reported it.
bool FindDevice(ToolContext& context, CDeviceSession& session) {
    if (!context.options.json) {
        context.out << "Looking for a KRM-2468...\n" << std::flush;
    }
    const bool found = session.PumpUntil([&] { return session.LinkOpen() || session.DeviceBusy(); },
                                         kFindDeviceMs);
    if (session.DeviceBusy()) {
        return false;  // the caller says so
    }
    if (found) {
        return true;
    }
    if (session.AccessDenied()) {
        context.err << "krm2468-tool: " << AccessFix::kDenied << "\n";
        AccessFix().Print(context.err);
    } else {
        context.err << "krm2468-tool: " << kNoDeviceFound << "\n";
    }
    return false;
}

// Another program holds the device's update lock: this one sent nothing and leaves it alone.
int RefuseBusy(ToolContext& context, UpdateReport& report, UpdateReport::Step step) {
    context.err << "krm2468-tool: " << kDeviceBusyText << "\n";
    return report.FailedBefore(step, kStatusDeviceBusy);
}

int Update(ToolContext& context, const std::optional<std::string>& packageFile, bool yes,
           UpdateReportFile& file) {
    UpdateLog& log = file.Log();
    log.Enter("package");
    Slots slots;
    std::optional<PackageFault> refusal;
    if (!LoadPackage(context, packageFile, &slots, &refusal)) {
        return UpdateReport(context, {}, log)
            .FailedBefore(UpdateReport::Step::kPackage, kStatusComponentRejected);
    }
    const std::vector<ProgressBar::Component> components = ComponentsOf(slots);
    UpdateReport report(context, TagsOf(components), log);
    file.SetPackage(packageFile ? "file" : "carried", PackageComponents(slots));
    if (const int refused = CheckComponents(context, refusal); refused != kStatusOk) {
        return report.FailedBefore(UpdateReport::Step::kPackage, refused);
    }
    CDeviceSession session;
    if (!session.Start()) {
        context.err << "krm2468-tool: cannot watch the bus\n";
        return report.FailedBefore(UpdateReport::Step::kSearch, kStatusNoLink);
    }
    log.Enter("search");
    if (!FindDevice(context, session)) {
        return session.DeviceBusy()
                   ? RefuseBusy(context, report, UpdateReport::Step::kSearch)
                   : report.FailedBefore(UpdateReport::Step::kSearch, kStatusNoLink);
    }
    file.SetVersions(session.Versions());
    if (!context.options.json) {
        context.out << "Device versions:\n";
        PrintVersions(context.out, session.Versions());
    }
    if (!yes && !AnyNeedsUpdate(slots, session.Versions()) && !ConfirmAnyway(context)) {
        return report.NothingWritten();
    }
    // With --json standard output carries the status document alone.
    const bool showProgress = !context.options.json;
    if (showProgress) {
        SayWhatIsWritten(context, slots, session.Versions());
    }
    ProgressBar bar(context.out, context.terminal, components,
                    [] { return TerminalWidth(STDOUT_FILENO); });
    const std::vector<std::string> tags = TagsOf(components);
    log.Enter("start");
    file.Save();
    if (!session.StartUpdate(UpdateJob::OfSlots(slots), [&](int percent, const UpdateState& state) {
            if (showProgress) {
                bar.Show(percent, state, Clock::TickCount());
            }
            const std::string tag = state.index < tags.size() ? tags[state.index] : "";
            if (state.phase != UpdatePhase::kIdle && log.Enter(state, tag)) {
                file.Save();
            }
        })) {
        context.err << "krm2468-tool: " << UpdateReport::kFailed
                    << " (the update could not start)\n";
        return report.FailedBefore(UpdateReport::Step::kStart, kStatusNoLink);
    }
    {
        // The sequence's own time-outs bound the wait, its check of the device afterwards
        // included; giving up sooner would leave the device in its loader.
        const InterruptNotice notice(STDERR_FILENO);
        session.PumpUntil([&] { return session.Result().has_value(); });
    }
    if (session.Outcome().status == kStatusDeviceBusy) {
        // Another program took the device between the search and the start: nothing was sent.
        bar.Close();
        return RefuseBusy(context, report, UpdateReport::Step::kStart);
    }
    bar.Close();
    if (session.Outcome().versionsAfter) {
        file.SetVersions(*session.Outcome().versionsAfter);
    }
    const int exitCode = report.Finished(session.Outcome());
    if (session.Outcome().status != kStatusOk && session.UpdateModeDenied()) {
        context.err << "krm2468-tool: " << AccessFix::kUpdateModeDenied << "\n";
        AccessFix().Print(context.err);
    }
    return exitCode;
}

}  // namespace

int RunUpdate(ToolContext& context) {
    const std::optional<std::string> packageFile = context.args.TakeOption("--package");
    const std::optional<std::string> reportFile = context.args.TakeOption("--report");
    const bool yes = context.args.TakeFlag("--yes");
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    BusSession bus;
    if (const int usage = bus.OpenFor(context); usage != kExitOk) {
        return usage;
    }
    UpdateReportFile file(context, bus, reportFile);
    const int exitCode = Update(context, packageFile, yes, file);
    file.Save();
    return exitCode;
}

}  // namespace krm
