#pragma once

#include <string>
#include <string_view>

namespace krm {

// What the update locks of both systems share: the name a device's place gets, and the names
// this process holds now.
class UpdateLockNames {
  public:
    // "krm2468-update-" and the place's 64-bit FNV-1a hash in 16 hexadecimal digits: a plain name
    // of fixed length whatever the place holds, so nothing a device or a setting says becomes
    // part of a path.
    static std::string Of(std::string_view place);

    // Notes `name` as held by this process; false when it already is.
    static bool Claim(const std::string& name);
    static void Unclaim(const std::string& name);
    static bool Claimed(const std::string& name);
};

}  // namespace krm
