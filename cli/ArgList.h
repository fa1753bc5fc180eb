#pragma once

#include <optional>
#include <string>
#include <vector>

namespace krm {

// The arguments of one subcommand. Each Take removes what it matched, so that whatever is
// left over at the end is a usage error.
class ArgList {
  public:
    explicit ArgList(std::vector<std::string> args) : args_(std::move(args)) {}

    // "--name VALUE" or "--name=VALUE". Sets `missingValue` when the name stands last alone.
    std::optional<std::string> TakeOption(const std::string& name);
    bool TakeFlag(const std::string& name);
    // The first word that is no option. Take every option first, or an option's value may be
    // taken for the positional argument.
    std::optional<std::string> TakePositional();

    bool MissingValue() const { return !missing_.empty(); }
    const std::string& Missing() const { return missing_; }
    bool Empty() const { return args_.empty(); }
    const std::string& First() const { return args_.front(); }

  private:
    std::vector<std::string> args_;
    std::string missing_;
};

}  // namespace krm
