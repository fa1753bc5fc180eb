#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krm {
class CDeviceModel;
}

namespace krm::test {

// The package every fault-matrix cell writes (see FaultCell.h), as bytes.
std::vector<uint8_t> MatrixPackage();

// What the device holds that differs from the matrix package (its mode, each component's stored
// image and running version), in words; empty when it holds the package whole.
std::string DifferenceFromMatrixPackage(const CDeviceModel& model);

}  // namespace krm::test
