#include "platform/win/WinHidBus.h"

// SetupAPI and the HID headers build on the types of windows.h.
// clang-format off
#include <windows.h>
// mingw-w64 declares the HID functions without C linkage of their own.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cstddef>

#include "platform/win/WideText.h"
#include "platform/win/WinHidConnection.h"
#include "platform/win/WinHidInfo.h"

namespace krm {
namespace {

// Far beyond any device-interface path; a larger answer is not believed.
constexpr DWORD kMaxDetailBytes = 64 * 1024;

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

// The interface's path (\\?\hid#...), or empty when SetupAPI will not give it.
std::wstring InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData) {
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
    if (!SetupDiGetDeviceInterfaceDetailW(set, interfaceData, detail, needed, nullptr, nullptr)) {
        return {};
    }
    const size_t maxChars = (needed - kPathOffset) / sizeof(wchar_t);
    const std::wstring_view path(detail->DevicePath, maxChars);
    return std::wstring(path.substr(0, path.find(L'\0')));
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
        const std::wstring path = InterfacePath(set.Get(), &interfaceData);
        HidInterfaceInfo info;
        if (!path.empty() && DescribeInterface(path, &info)) {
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
