/*
 * Runs six independent checks on one target and turns each into a verdict, the words for it and,
 * for a warning or a blocking result, a fix. AccessNormal, Holders and UsbPathCheck first ask
 * NeedsNode and stay unknown without a real, connected node; the other three decide for themselves
 * what they need. The checks are const and work from the setup, target and bus given to the
 * constructor, so each can be called alone and in any order. Run gathers them all, and AnyBlocking
 * then reduces the list to a yes or no.
 */
#include "preflight/Preflight.h"

#include <algorithm>
#include <cstdio>

#include "device/DeviceIdentity.h"
#include "platform/CUpdateLock.h"
#include "preflight/HolderScan.h"
#include "preflight/PowerState.h"
#include "preflight/RuleInstallText.h"
#include "preflight/UdevRuleScan.h"
#include "preflight/UsbPath.h"

namespace krm {
namespace {

constexpr char kFullSpeed[] = "12";
constexpr char kNotApplicable[] = "not applicable on the emulated device";
constexpr char kNotConnected[] = "no KRM-2468 is connected";

PreflightCheck Check(const char* id, Verdict verdict, std::string found, std::string fix = {}) {
    return PreflightCheck{id, verdict, std::move(found), std::move(fix), {}};
}

// Four lower-case hex digits, as sysfs and udev rules write USB identifiers.
std::string Hex4(uint16_t value) {
    // Four digits and the terminator take five of the eight bytes; 0x1a becomes "001a".
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// "/dev/hidraw3" gives "hidraw3", the name that sysfs and udev use; a name without a slash is
// returned whole.
std::string NodeName(const std::string& node) {
    const size_t slash = node.rfind('/');
    return slash == std::string::npos ? node : node.substr(slash + 1);
}

std::string HolderList(const std::vector<HolderScan::Holder>& holders) {
    std::string list;
    for (const HolderScan::Holder& holder : holders) {
        // Two holders read as "foo (pid 12), bar (pid 34)".
        list +=
            (list.empty() ? "" : ", ") + holder.name + " (pid " + std::to_string(holder.pid) + ")";
    }
    return list;
}

}  // namespace

// The bus is kept by reference, so it must outlive this object.
Preflight::Preflight(PreflightSetup setup, PreflightTarget target, HidBus& bus)
    : setup_(std::move(setup)), target_(std::move(target)), bus_(bus) {}

// A blocking result does not cut the list short: the later checks still run, so the user sees
// every obstacle at once.
std::vector<PreflightCheck> Preflight::Run() const {
    return {AccessNormal(), AccessUpdate(), Holders(), UsbPathCheck(), UpdateLock(), Power()};
}

// Warnings and unknown results do not count, and an empty list gives false.
bool Preflight::AnyBlocking(const std::vector<PreflightCheck>& checks) {
    return std::any_of(checks.begin(), checks.end(), [](const PreflightCheck& check) {
        return check.verdict == Verdict::kBlocking;
    });
}

// Writes only the reason into `found`; the verdict stays as the caller set it, so callers pass in
// a check that is already kUnknown.
bool Preflight::NeedsNode(PreflightCheck* check) const {
    if (target_.emulated) {
        check->found = kNotApplicable;
        return false;
    }
    if (!target_.Connected()) {
        check->found = kNotConnected;
        return false;
    }
    return true;
}

bool Preflight::MayOpenNode() const {
    // The connection is a temporary, destroyed at the end of this statement; only whether the open
    // succeeded is kept.
    return bus_.Open(target_.node) != nullptr;
}

PreflightCheck Preflight::AccessNormal() const {
    PreflightCheck check = Check(kAccessNormal, Verdict::kUnknown, {});
    if (!NeedsNode(&check)) {
        return check;
    }
    if (target_.InUpdateMode()) {
        check.found = "KRM-2468 is in update mode now; its normal identity cannot be tried";
        return check;
    }
    if (MayOpenNode()) {
        return Check(kAccessNormal, Verdict::kOk,
                     "this user may open KRM-2468 (" + target_.node + ")");
    }
    return Check(kAccessNormal, Verdict::kBlocking,
                 "a KRM-2468 is connected (" + target_.node + "), but this user may not open it",
                 RuleInstallText::Fix(setup_.ruleDirectories));
}

// Goes from the surest evidence to the weakest: root needs no rule, a device already in update
// mode can simply be opened, and otherwise the udev rules must predict the answer, because the
// update-mode device does not exist yet.
PreflightCheck Preflight::AccessUpdate() const {
    if (target_.emulated) {
        return Check(kAccessUpdate, Verdict::kUnknown, kNotApplicable);
    }
    if (setup_.root) {
        return Check(kAccessUpdate, Verdict::kOk, "root may open KRM-2468 in update mode");
    }
    if (target_.Connected() && target_.InUpdateMode()) {
        if (MayOpenNode()) {
            return Check(kAccessUpdate, Verdict::kOk,
                         "this user may open KRM-2468 in update mode (" + target_.node + ")");
        }
        return Check(kAccessUpdate, Verdict::kBlocking,
                     "KRM-2468 is in update mode (" + target_.node +
                         "), but this user may not open it there",
                     RuleInstallText::Fix(setup_.ruleDirectories));
    }
    // The rules are asked about the update product, not the one connected now. The current node's
    // name stands in for the one the device will get after its restart, and "hidraw0" serves when
    // nothing is connected.
    const UdevRule::Device device{Hex4(kVendorId), Hex4(kProductUpdate),
                                  target_.Connected() ? NodeName(target_.node) : "hidraw0"};
    const std::optional<UdevRuleScan::Grant> grant =
        UdevRuleScan(setup_.ruleDirectories).FindGrant(device, setup_.groups);
    if (!grant) {
        return Check(kAccessUpdate, Verdict::kBlocking,
                     "no udev rule on this system gives this user KRM-2468 in update mode "
                     "(product 0x4022): the update would stop once the device has restarted",
                     RuleInstallText::Fix(setup_.ruleDirectories));
    }
    std::string found = grant->file.string() + " gives KRM-2468 in update mode (product 0x4022) " +
                        "to this user with " + grant->how;
    // A uaccess grant follows the login at the seat rather than a group, so the words carry that
    // condition while the verdict stays kOk.
    if (grant->how.find("uaccess") != std::string::npos) {
        found += ", while the user is logged in at the seat";
    }
    return Check(kAccessUpdate, Verdict::kOk, std::move(found));
}

PreflightCheck Preflight::Holders() const {
    PreflightCheck check = Check(kHolders, Verdict::kUnknown, {});
    if (!NeedsNode(&check)) {
        return check;
    }
    const HolderScan scan(setup_.procRoot, target_.node, setup_.ownPid);
    // Unseen processes never change the verdict, but they are mentioned in both outcomes, since a
    // holder may be among them.
    const std::string unseen = scan.Unseen() == 0
                                   ? std::string()
                                   : "; the open files of " + std::to_string(scan.Unseen()) +
                                         " processes of other users could not be seen";
    if (scan.Holders().empty()) {
        return Check(kHolders, Verdict::kOk,
                     "no other program has " + target_.node + " open" + unseen);
    }
    // This replaces the whole check, so the facts have to be filled in afterwards.
    check = Check(
        kHolders, Verdict::kWarning,
        "other programs have " + target_.node + " open: " + HolderList(scan.Holders()) + unseen,
        "Close them before the update: the device answers every program that has it "
        "open, and one that talks to it during the update can spoil the update.");
    check.facts["holders"] = HolderList(scan.Holders());
    return check;
}

PreflightCheck Preflight::UsbPathCheck() const {
    PreflightCheck check = Check(kUsbPath, Verdict::kUnknown, {});
    if (!NeedsNode(&check)) {
        return check;
    }
    // No path means the node could not be traced to a USB device; the verdict then stays kUnknown.
    const std::optional<UsbPath> path = UsbPath::Of(setup_.sysRoot, NodeName(target_.node));
    if (!path) {
        check.found = "the USB device of " + target_.node + " was not found in sysfs";
        return check;
    }
    check.facts["hubs"] = std::to_string(path->Hubs());
    check.facts["speed"] = path->Speed();
    // Only the hub count decides: 0 or 1 hub is fine, 2 or more warn.
    check.verdict = path->Hubs() >= kManyHubs ? Verdict::kWarning : Verdict::kOk;
    check.found = "USB device " + path->DeviceName() + ", " + std::to_string(path->Hubs()) +
                  (path->Hubs() == 1 ? " hub" : " hubs") + " between it and the computer";
    // Compared as text. Another speed, or an empty one, only adds to the words and leaves the
    // verdict alone.
    if (path->Speed() != kFullSpeed) {
        check.found += "; it runs at " +
                       (path->Speed().empty() ? "an unknown speed" : path->Speed() + " Mb/s") +
                       ", where KRM-2468 is a full-speed (12 Mb/s) device";
    }
    if (check.verdict == Verdict::kWarning) {
        check.fix =
            "Connect KRM-2468 directly to a port of the computer: a hub may lose it while it "
            "restarts into update mode and back.";
    }
    return check;
}

// Works from the target's place rather than its node, so NeedsNode is not asked. The lock is only
// looked at, not taken: the answer holds for this moment, and the update still has to take the
// lock itself.
PreflightCheck Preflight::UpdateLock() const {
    if (target_.place.empty()) {
        return Check(kUpdateLock, Verdict::kUnknown, kNotConnected);
    }
    if (CUpdateLock::HeldElsewhere(target_.place)) {
        return Check(kUpdateLock, Verdict::kBlocking, "another program is updating this KRM-2468",
                     "Wait until it has finished, then start again.");
    }
    return Check(kUpdateLock, Verdict::kOk, "no other program is updating this KRM-2468");
}

PreflightCheck Preflight::Power() const {
    const PowerState power = PowerState::Read(setup_.powerSupplyRoot);
    if (!power.HasBattery()) {
        return Check(kPower, Verdict::kOk, "no battery found");
    }
    const std::string left = std::to_string(power.Capacity()) + " % left";
    if (!power.OnBattery()) {
        return Check(kPower, Verdict::kOk, "on mains power, the battery has " + left);
    }
    // At exactly 20 % the check still passes; 19 % is the first charge that warns.
    if (power.Capacity() >= kLowCapacity) {
        return Check(kPower, Verdict::kOk, "on battery, with " + left);
    }
    PreflightCheck check =
        Check(kPower, Verdict::kWarning, "the computer runs on its battery, with " + left,
              "Connect the power adapter before the update: a computer that shuts down during it "
              "leaves KRM-2468 in update mode.");
    // The charge is given as a fact only with the warning; the other outcomes carry it in their
    // words alone.
    check.facts["capacity"] = std::to_string(power.Capacity());
    return check;
}

}  // namespace krm
