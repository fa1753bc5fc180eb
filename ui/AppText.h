#pragma once

#include <string>

namespace krm {

// The text of English identifier `id` in the current language (its identifier plus the language's
// offset); empty when the table has no such text.
std::string LoadText(int id);

// "KRM-2468 FW-Updater" in every language: texts 502, 503 and 504 joined.
std::string AppTitle();

}  // namespace krm
