#pragma once

namespace krm {

// Font weights on the common 100 to 900 scale (400 regular, 700 bold).
namespace FontWeight {
inline constexpr int kNormal = 400;
inline constexpr int kBold = 700;
inline constexpr int kBlack = 900;
}  // namespace FontWeight

}  // namespace krm
