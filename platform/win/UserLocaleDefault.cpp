#include <windows.h>

#include "platform/UserLocale.h"

namespace krm {

// The language the user chose for Windows' own menus and dialogs, not the regional formats.
uint32_t UserLocale::DefaultLcid() {
    return GetUserDefaultUILanguage();
}

}  // namespace krm
