#include "tests/dialogs/DialogDriver.h"

#include <thread>

#include "framework/CWinApp.h"
#include "platform/Clock.h"

namespace krm::test {
namespace {

// Between two looks at a condition; the condition decides, never the pause.
constexpr uint32_t kPollRealMs = 5;

}  // namespace

int DialogDriver::Run(const std::function<int()>& program, const std::function<void()>& script) {
    ended_ = false;
    scriptDone_ = false;
    std::thread scripted([this, &script] {
        script();
        // A script that gave up early leaves the program running: it ends here, modal runs and
        // all, so that the test reports the failure instead of waiting forever.
        if (!WaitUntil([this] { return ProgramEnded(); }, kEndLimitMs)) {
            Post([] { CWinApp::PostQuitMessage(kAbandoned); });
        }
        scriptDone_ = true;
        // Wakes the loop below, which may be waiting for something to handle.
        Post([] {});
    });
    exitCode_ = program();
    ended_ = true;
    while (!scriptDone_) {
        PumpOnce();
    }
    scripted.join();
    return exitCode_;
}

void DialogDriver::PressKey(Key key) {
    Post([this, key] { DeliverKey(key); });
}

bool DialogDriver::Click(int id) {
    bool clickable = false;
    Call([&] { clickable = CanClick(id); });
    if (clickable) {
        Post([this, id] { DeliverClick(id); });
    }
    return clickable;
}

void DialogDriver::RequestClose() {
    Post([this] { DeliverClose(); });
}

bool DialogDriver::ChooseSystemMenuItem(const std::string& text) {
    bool choosable = false;
    Call([&] { choosable = CanChooseMenuItem(text); });
    if (choosable) {
        Post([this, text] { DeliverMenuItem(text); });
    }
    return choosable;
}

std::string DialogDriver::ActiveTitle() {
    std::string title;
    Call([&] { title = TitleOfActive(); });
    return title;
}

std::vector<std::string> DialogDriver::ActiveTexts() {
    std::vector<std::string> texts;
    Call([&] { texts = TextsOfActive(); });
    return texts;
}

bool DialogDriver::AnyWindowShows(const std::string& text) {
    bool shown = false;
    Call([&] { shown = Shows(text); });
    return shown;
}

bool DialogDriver::CloseWindowShowing(const std::string& text) {
    bool found = false;
    Call([&] { found = Shows(text); });
    if (found) {
        Post([this, text] { DeliverCloseToWindowShowing(text); });
    }
    return found;
}

bool DialogDriver::SavePicture(const std::string& showing, const std::string& path) {
    bool saved = false;
    Call([&] { saved = PictureOf(showing, path); });
    return saved;
}

DialogDriver::ControlState DialogDriver::Control(const std::string& title, int id) {
    ControlState state;
    Call([&] { state = ControlOf(title, id); });
    return state;
}

void DialogDriver::Later(std::function<void()> task) {
    Post(std::move(task));
}

// Twice: what the first round of tasks posted (a quit request, a window's message) is queued
// behind the first marker, and handled before the second.
void DialogDriver::Settle() {
    for (int round = 0; round < 2; ++round) {
        std::atomic<bool> reached{false};
        Post([&reached] { reached = true; });
        while (!reached && !ProgramEnded()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollRealMs));
        }
    }
}

bool DialogDriver::WaitUntil(const std::function<bool()>& done, uint32_t clockMs) {
    const uint32_t start = Clock::TickCount();
    while (!done()) {
        if (Clock::TickCount() - start > clockMs) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollRealMs));
    }
    return true;
}

bool DialogDriver::WaitForActiveTitle(const std::string& title, uint32_t clockMs) {
    return WaitUntil([&] { return ProgramEnded() || ActiveTitle() == title; }, clockMs) &&
           !ProgramEnded();
}

}  // namespace krm::test
