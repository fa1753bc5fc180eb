/*
 * Hands out the program's icons, keeping each loaded one in a map by group and size so that later
 * calls get the same handle. Callers must not destroy it. The lock is held through the load, so
 * two threads cannot load one icon twice.
 */
#include "framework/win32/CIconResource.h"

#include <map>
#include <mutex>
#include <utility>

namespace krm {
namespace {

std::mutex iconsLock;
std::map<std::pair<int, int>, HICON> icons;
int appGroup = 0;

}  // namespace

HICON CIconResource::Load(int group, int size) {
    const std::lock_guard<std::mutex> hold(iconsLock);
    const auto key = std::make_pair(group, size);
    const auto found = icons.find(key);
    if (found != icons.end()) {
        return found->second;
    }
    // Not LR_SHARED: a shared icon is cached at the first size asked for.
    auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(group),
                                               IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    // A failed load is not remembered, so the next call tries again.
    if (icon != nullptr) {
        icons[key] = icon;
    }
    return icon;
}

void CIconResource::SetAppGroup(int group) {
    appGroup = group;
}

int CIconResource::AppGroup() {
    return appGroup;
}

}  // namespace krm
