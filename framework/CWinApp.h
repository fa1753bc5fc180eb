#pragma once

namespace krm {

class CDialog;

// The application object: InitInstance, the user-interface thread's message loop, and
// ExitInstance, whose result is the exit code carried by the quit request that ended the loop.
// The face's toolkit (CToolkit) must exist before Run.
class CWinApp {
  public:
    // The exit code of a program whose loop never ran.
    static constexpr int kNotRunExitCode = 1;

    CWinApp();
    virtual ~CWinApp();

    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // InitInstance; the message loop when it returned true; ExitInstance either way.
    int Run();

    // Asks the message loop to end with `exitCode`; it ends as soon as it runs, so a request made
    // before the loop starts ends it at once.
    static void PostQuitMessage(int exitCode);
    // Every window of the program, message boxes included, carries icon group `group`.
    static void SetAppIcon(int group);

    static CWinApp* Current();

    // The main window, from the end of a successful InitInstance until ExitInstance.
    CDialog* mainWindow = nullptr;

  protected:
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return quitCode_; }

  private:
    int quitCode_ = kNotRunExitCode;
};

}  // namespace krm
