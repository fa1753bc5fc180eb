#include "platform/hid/win/WinHidBus.h"

// SetupAPI and the HID headers build on the types of windows.h.
// clang-format off
#include <windows.h>
// mingw-w64 declares the HID functions without C linkage of their own.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

#include <algorithm>
#include <cstddef>

#include "platform/hid/win/WinHidConnection.h"
#include "platform/hid/win/WinHidInfo.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// Far beyond any device-interface path; a larger answer is not believed.
constexpr DWORD kMaxDetailBytes = 64 * 1024;
// Far beyond any device node's list of location paths.
constexpr ULONG kMaxLocationBytes = 4096;
// The HID collection, the composite device's interface, the USB device, and one more.
constexpr int kAncestorsToTry = 4;
constexpr std::wstring_view kUsbPort = L"#USB(";

// Ends the device-information set however the walk ends.
class DeviceInfoSet {
  public:
    explicit DeviceInfoSet(const GUID& interfaceClass)
        : set_(SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr,
                                    DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~DeviceInfoSet() {
        if (set_ != INVALID_HANDLE_VALUE) {
            SetupDiDestroyDeviceInfoList(set_);
        }
    }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;

    HDEVINFO Get() const { return set_; }

  private:
    HDEVINFO set_;
};

// The interface's path (\\?\hid#...), or empty when SetupAPI will not give it; `node` gets the
// device node the interface belongs to.
std::wstring InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData, DEVINST* node) {
    DWORD needed = 0;
    SetupDiGetDeviceInterfaceDetailW(set, interfaceData, nullptr, 0, &needed, nullptr);
    constexpr DWORD kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
    if (needed <= kPathOffset || needed > kMaxDetailBytes) {
        return {};
    }
    // Whole structures, so the detail record is aligned as SetupAPI expects.
    std::vector<SP_DEVICE_INTERFACE_DETAIL_DATA_W> storage(
        needed / sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + 1);
    SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail = storage.data();
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiGetDeviceInterfaceDetailW(set, interfaceData, detail, needed, nullptr, &device)) {
        return {};
    }
    *node = device.DevInst;
    const size_t maxChars = (needed - kPathOffset) / sizeof(wchar_t);
    const std::wstring_view path(detail->DevicePath, maxChars);
    return std::wstring(path.substr(0, path.find(L'\0')));
}

// The first of a device node's location paths, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)...", or
// empty when it has none.
std::wstring FirstLocationPath(DEVINST node) {
    // One element more than the answer may fill, so the first path always ends.
    std::vector<wchar_t> paths(kMaxLocationBytes / sizeof(wchar_t) + 1, L'\0');
    ULONG length = kMaxLocationBytes;
    ULONG type = 0;
    if (CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_LOCATION_PATHS, &type, paths.data(), &length,
                                          0) != CR_SUCCESS ||
        type != REG_MULTI_SZ) {
        return {};
    }
    return std::wstring(paths.data());
}

// The USB port the device behind a HID interface is plugged into: the nearest ancestor's location
// path up to its last USB port, without the composite device's interface ("#USBMI(n)"), which
// may differ between the device's two identities. Empty when no ancestor is on a USB port.
std::string UsbPortPlace(DEVINST node) {
    for (int level = 0; level < kAncestorsToTry; ++level) {
        const std::wstring path = FirstLocationPath(node);
        const size_t port = path.rfind(kUsbPort);
        const size_t end = port == std::wstring::npos ? port : path.find(L')', port);
        if (end != std::wstring::npos) {
            return "usb-location:" + WideText::ToUtf8(std::wstring_view(path).substr(0, end + 1));
        }
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) {
            return {};
        }
        node = parent;
    }
    return {};
}

// Zero access: attributes and lengths can be asked even of devices that Windows keeps for itself
// (keyboards, mice), and nothing is sent to the device.
bool DescribeInterface(const std::wstring& path, HidInterfaceInfo* info) {
    const HANDLE device = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool described = WinHidInfo::Read(device, WideText::ToUtf8(path), info);
    CloseHandle(device);
    return described;
}

}  // namespace

// An interface that leaves halfway, or that will not answer, is simply left out.
std::vector<HidInterfaceInfo> WinHidBus::Enumerate() {
    std::vector<HidInterfaceInfo> found;
    GUID hidClass{};
    HidD_GetHidGuid(&hidClass);
    const DeviceInfoSet set(hidClass);
    if (set.Get() == INVALID_HANDLE_VALUE) {
        return found;
    }
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    for (DWORD k = 0; SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &hidClass, k, &interfaceData);
         ++k) {
        DEVINST node = 0;
        const std::wstring path = InterfacePath(set.Get(), &interfaceData, &node);
        HidInterfaceInfo info;
        if (!path.empty() && DescribeInterface(path, &info)) {
            info.place = UsbPortPlace(node);
            if (info.place.empty()) {
                info.place = info.path;
            }
            found.push_back(std::move(info));
        }
    }
    // Sorted by path, so the order does not depend on SetupAPI's.
    std::sort(found.begin(), found.end(),
              [](const HidInterfaceInfo& a, const HidInterfaceInfo& b) { return a.path < b.path; });
    return found;
}

std::unique_ptr<HidConnection> WinHidBus::Open(const std::string& path) {
    return WinHidConnection::Open(path);
}

}  // namespace krm
