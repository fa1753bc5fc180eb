/*
 * Scans the remaining words from the left and erases the first match, so each successful call
 * shortens the list the next one sees. A second copy of an option stays behind and ends up as a
 * leftover.
 */
#include "cli/ArgList.h"

namespace krm {

std::optional<std::string> ArgList::TakeOption(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
        const std::string& arg = args_[i];
        // `--text=` yields an empty value, not a missing one; the value is copied before the erase
        // because `arg` refers into the vector.
        if (arg.rfind(name + "=", 0) == 0) {
            std::string value = arg.substr(name.size() + 1);
            args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
            return value;
        }
        if (arg == name) {
            if (i + 1 >= args_.size()) {
                missing_ = name;
                args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
                return std::nullopt;
            }
            // The next word is taken whatever it looks like: `--text --json` gives `--json` as the
            // value.
            std::string value = args_[i + 1];
            args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i),
                        args_.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return value;
        }
    }
    return std::nullopt;
}

bool ArgList::TakeFlag(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == name) {
            args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

std::optional<std::string> ArgList::TakePositional() {
    for (size_t i = 0; i < args_.size(); ++i) {
        // A single dash does not make an option, so `-5` is positional.
        if (args_[i].rfind("--", 0) != 0) {
            std::string value = args_[i];
            args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace krm
