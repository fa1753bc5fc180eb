#pragma once

#include <ostream>

namespace krm {

// A one-line progress bar redrawn in place on a terminal; elsewhere one line per ten percent.
class ProgressBar {
  public:
    ProgressBar(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    void Show(int percent);
    void Close();

  private:
    std::ostream& out_;
    bool terminal_;
    int shown_ = -1;
};

}  // namespace krm
