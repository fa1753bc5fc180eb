#include "platform/hid/linux/HidrawBus.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/hid/linux/HidrawConnection.h"

namespace krm {
namespace {

constexpr std::string_view kNodePrefix = "hidraw";
constexpr std::string_view kHidIdKey = "HID_ID=";
constexpr std::string_view kHidPhysKey = "HID_PHYS=";
constexpr std::string_view kInputSuffix = "/input";
constexpr size_t kMaxUeventBytes = 4096;  // one page: what sysfs shows at most

// Reads a small sysfs file whole; false when it is missing or longer than `maxBytes`.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* contents) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    contents->assign(maxBytes + 1, 0);  // the extra byte reveals a longer file
    size_t filled = 0;
    ssize_t got = 0;
    do {
        got = read(fd, contents->data() + filled, contents->size() - filled);
        filled += got > 0 ? static_cast<size_t>(got) : 0;
    } while ((got > 0 && filled < contents->size()) || (got < 0 && errno == EINTR));
    close(fd);
    contents->resize(filled);
    return got >= 0 && filled <= maxBytes;
}

// "hidrawN" with N decimal digits only, as the kernel names the nodes.
bool ParseNodeNumber(std::string_view name, unsigned* number) {
    if (!name.starts_with(kNodePrefix) || name.size() == kNodePrefix.size()) {
        return false;
    }
    const char* first = name.data() + kNodePrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, status] = std::from_chars(first, last, *number);
    return status == std::errc() && end == last;
}

std::vector<unsigned> NodeNumbers(const std::string& sysfsRoot) {
    std::vector<unsigned> numbers;
    DIR* dir = opendir(sysfsRoot.c_str());
    if (dir == nullptr) {
        return numbers;
    }
    // The stream is this call's own; readdir is unsafe only on a stream shared between threads.
    while (const dirent* entry = readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
        unsigned number = 0;
        if (ParseNodeNumber(entry->d_name, &number)) {
            numbers.push_back(number);
        }
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// One hexadecimal field of HID_ID; `rest` moves past it.
bool TakeHexField(std::string_view* rest, uint32_t* value) {
    const char* first = rest->data();
    const auto [end, status] = std::from_chars(first, first + rest->size(), *value, 16);
    if (status != std::errc() || end == first) {
        return false;
    }
    rest->remove_prefix(static_cast<size_t>(end - first));
    return true;
}

bool TakeSeparator(std::string_view* rest) {
    if (!rest->starts_with(':')) {
        return false;
    }
    rest->remove_prefix(1);
    return true;
}

// HID_ID=bbbb:vvvvvvvv:pppppppp, as hid-core writes it into the uevent.
bool ParseHidId(std::string_view line, uint16_t* vendorId, uint16_t* productId) {
    std::string_view rest = line.substr(kHidIdKey.size());
    uint32_t bus = 0;
    uint32_t vendor = 0;
    uint32_t product = 0;
    if (!TakeHexField(&rest, &bus) || !TakeSeparator(&rest) || !TakeHexField(&rest, &vendor) ||
        !TakeSeparator(&rest) || !TakeHexField(&rest, &product) || !rest.empty() ||
        vendor > 0xFFFF || product > 0xFFFF) {
        return false;
    }
    *vendorId = static_cast<uint16_t>(vendor);
    *productId = static_cast<uint16_t>(product);
    return true;
}

// The line of the uevent that starts with `key`, or nothing.
std::optional<std::string_view> FindLine(std::string_view uevent, std::string_view key) {
    while (!uevent.empty()) {
        const size_t end = std::min(uevent.find('\n'), uevent.size());
        const std::string_view line = uevent.substr(0, end);
        if (line.starts_with(key)) {
            return line;
        }
        uevent.remove_prefix(std::min(end + 1, uevent.size()));
    }
    return std::nullopt;
}

bool FindHidId(std::string_view uevent, uint16_t* vendorId, uint16_t* productId) {
    const std::optional<std::string_view> line = FindLine(uevent, kHidIdKey);
    return line && ParseHidId(*line, vendorId, productId);
}

// usbhid writes HID_PHYS as the USB port path and the interface, "usb-<controller>-<ports>/
// input<N>". The interface number may differ between the device's two identities; the port path
// does not, so the place is the port path. Empty when the uevent has no such line.
std::string FindPlace(std::string_view uevent) {
    const std::optional<std::string_view> line = FindLine(uevent, kHidPhysKey);
    if (!line) {
        return {};
    }
    std::string_view phys = line->substr(kHidPhysKey.size());
    const size_t input = phys.rfind(kInputSuffix);
    const std::string_view number = input == std::string_view::npos
                                        ? std::string_view()
                                        : phys.substr(input + kInputSuffix.size());
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos) {
        phys = phys.substr(0, input);
    }
    return std::string(phys);
}

}  // namespace

HidrawBus::HidrawBus(std::string sysfsRoot, std::string devRoot)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)) {}

// Reads sysfs only, never the nodes: the device watcher calls this five times a second.
std::vector<HidInterfaceInfo> HidrawBus::Enumerate() {
    std::vector<HidInterfaceInfo> found;
    for (const unsigned number : NodeNumbers(sysfsRoot_)) {
        HidInterfaceInfo info;
        if (ReadNode(number, &info)) {
            found.push_back(std::move(info));
        }
    }
    return found;
}

std::unique_ptr<HidConnection> HidrawBus::Open(const std::string& path) {
    return HidrawConnection::Open(path);
}

// A node that vanishes halfway, or whose attributes are unreadable, is simply left out.
bool HidrawBus::ReadNode(unsigned number, HidInterfaceInfo* info) const {
    const std::string name = std::string(kNodePrefix) + std::to_string(number);
    const std::string device = sysfsRoot_ + "/" + name + "/device/";
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(device + "uevent", kMaxUeventBytes, &bytes)) {
        return false;
    }
    const std::string_view uevent(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!FindHidId(uevent, &info->vendorId, &info->productId) ||
        !ReadSmallFile(device + "report_descriptor", HID_MAX_DESCRIPTOR_SIZE, &info->descriptor)) {
        return false;
    }
    info->path = devRoot_ + "/" + name;
    info->place = FindPlace(uevent);
    if (info->place.empty()) {
        info->place = info->path;
    }
    return true;
}

}  // namespace krm
