#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/CTraceRecorder.h"
#include "preflight/PreflightCheck.h"
#include "workers/DeviceMode.h"

namespace krm {

// The one file a user sends when something went wrong (docs/report.md, docs/report.schema.json):
// a readable summary first, then the program, the system, the package, the device, the last
// update's steps and the last reports both ways. It leaves out everything that names a person
// or one device: serial numbers, host and user names.
class SupportReport {
  public:
    static constexpr int kFormat = 1;

    struct Component {
        std::string tag;
        std::string version;
        uint32_t length = 0;
    };
    struct Device {
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        DeviceMode mode = kModeNoDevice;
        std::string place;
        std::vector<std::string> versions;  // by slot, "---" where the device did not tell
    };
    struct Step {
        std::string phase;      // PhaseKey, or the tool's own step ("package", "search")
        std::string component;  // while writing or finishing, else empty
        uint32_t startMs = 0;   // since the update began
        int status = 0;         // 0 for a step the update went past
    };
    struct Update {
        bool ended = false;  // false in a file written while the update runs
        int status = 0;      // once ended
        std::vector<Step> steps;
    };

    explicit SupportReport(std::string program);

    void SetPackage(std::string source, std::vector<Component> components);
    void SetDevice(std::optional<Device> device);
    void SetUpdate(Update update);
    void SetTrace(const CTraceRecorder* trace);
    void SetPreflight(const std::vector<PreflightCheck>& checks);

    nlohmann::ordered_json Document() const;
    std::string Summary() const;
    // Writes the document whole or not at all (a temporary file renamed over `path`); false
    // with the system's reason in `reason` ("No such file or directory").
    bool WriteTo(const std::string& path, std::string* reason) const;

  private:
    static nlohmann::ordered_json SystemJson();
    nlohmann::ordered_json PackageJson() const;
    nlohmann::ordered_json DeviceJson() const;
    nlohmann::ordered_json UpdateJson() const;
    nlohmann::ordered_json TraceJson() const;
    std::string UpdateSummary() const;

    std::string program_;
    std::string packageSource_ = "none";
    std::vector<Component> components_;
    std::optional<Device> device_;
    std::optional<Update> update_;
    const CTraceRecorder* trace_ = nullptr;
    nlohmann::ordered_json preflight_ = nlohmann::ordered_json::array();
};

}  // namespace krm
