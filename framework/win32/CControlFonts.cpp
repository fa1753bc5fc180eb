/*
 * Reads the description of the font a control shows and makes variants of it, cached in a map. The
 * cache owns the handles it returns, so callers must not delete them.
 */
#include "framework/win32/CControlFonts.h"

namespace krm {

CControlFonts::~CControlFonts() {
    for (const auto& [key, font] : fonts_) {
        DeleteObject(font);
    }
}

LOGFONTW CControlFonts::Of(HWND control) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (font == nullptr) {
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    LOGFONTW description{};
    GetObjectW(font, sizeof(description), &description);
    // The dialog font of a template that names no weight is the regular one.
    if (description.lfWeight == FW_DONTCARE) {
        description.lfWeight = FW_NORMAL;
    }
    return description;
}

HFONT CControlFonts::Derived(const LOGFONTW& base) {
    // Only these four fields tell fonts apart: a request that differs in another one gets the font
    // made first.
    const Key key{base.lfHeight, base.lfWeight, base.lfItalic, std::wstring(base.lfFaceName)};
    const auto found = fonts_.find(key);
    if (found != fonts_.end()) {
        return found->second;
    }
    HFONT font = CreateFontIndirectW(&base);
    // A failure is not stored, so the next call tries again.
    if (font != nullptr) {
        fonts_[key] = font;
    }
    return font;
}

}  // namespace krm
