#pragma once

#include <memory>
#include <string>

namespace krm {

// The face's windowing toolkit, made once in main before any window and kept until the program
// ends.
class CToolkit {
  public:
    CToolkit(int& argc, char** argv);
    ~CToolkit();

    CToolkit(const CToolkit&) = delete;
    CToolkit& operator=(const CToolkit&) = delete;

    // Ties the windows to the desktop entry `name` and its icon (Wayland compositors).
    void SetDesktopFileName(const std::string& name);

  private:
    struct Instance;
    std::unique_ptr<Instance> instance_;
};

}  // namespace krm
