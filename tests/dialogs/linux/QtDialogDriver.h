#pragma once

#include "tests/dialogs/DialogDriver.h"

class QWidget;

namespace krm::test {

// The driver over the Qt face: the script's tasks are queued calls on the application object;
// keys, the close request and the context menu (where the system menu's items are on Linux) go
// through UserInput, as the window system would deliver them.
class QtDialogDriver : public DialogDriver {
  protected:
    void Post(std::function<void()> task) override;
    void Call(const std::function<void()>& task) override;
    void PumpOnce() override;
    void DeliverKey(Key key) override;
    bool CanClick(int id) override;
    void DeliverClick(int id) override;
    void DeliverClose() override;
    bool CanChooseMenuItem(const std::string& text) override;
    void DeliverMenuItem(const std::string& text) override;
    std::string TitleOfActive() override;
    std::vector<std::string> TextsOfActive() override;
    ControlState ControlOf(const std::string& title, int id) override;
    bool Shows(const std::string& text) override;
    bool DeliverCloseToWindowShowing(const std::string& text) override;
    bool PictureOf(const std::string& showing, const std::string& path) override;

  private:
    static QWidget* Active();
    static QWidget* ControlOfActive(int id);
    static std::vector<std::string> ShownTexts(const QWidget* window);
    static QWidget* WindowShowing(const std::string& text);
};

}  // namespace krm::test
