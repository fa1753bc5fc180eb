#pragma once

#include <string>
#include <vector>

#include "preflight/PreflightCheck.h"
#include "preflight/PreflightSetup.h"
#include "ui/TextIds.h"

namespace krm {

// The preflight checks the main window makes when the user presses Start, before anything is
// sent to the device, and their findings in the window's language.
class StartCheck {
  public:
    // Texts of the message box: its first line when a check blocks the update, when checks warn,
    // and the question after the warnings.
    static constexpr int kCannotStartText = TextIds::kCannotStart;
    static constexpr int kCheckFirstText = TextIds::kCheckFirst;
    static constexpr int kGoOnQuestion = TextIds::kGoOnQuestion;

    // Where the checks look; tests install folders of their own. Null puts the system's back.
    static void InstallSetup(const PreflightSetup* setup);

    // Every check, on the KRM-2468 the active bus lists. On an in-process bus the checks of the
    // system's node come out unknown and stay quiet.
    static std::vector<PreflightCheck> Run();

    // What each failed check found and what to do, a paragraph each, blocking ones first; empty
    // when nothing failed.
    static std::string Findings(const std::vector<PreflightCheck>& checks);
    // The box's text when a check blocks the update, and when checks only warn.
    static std::string BlockedText(const std::vector<PreflightCheck>& checks);
    static std::string WarningText(const std::vector<PreflightCheck>& checks);

  private:
    static std::string Finding(const PreflightCheck& check);
};

}  // namespace krm
