#pragma once

#include <QObject>

class QWidget;

namespace krm::test {

// The offscreen platform has no window manager, so no window ever has the keyboard focus. This
// one does what a desktop's does: a window that appears gets the focus (unless it asks to be shown
// without), and when the focused window goes, the window it belongs to (or another one still
// shown) gets it back.
class FocusingWindowManager : public QObject {
  public:
    FocusingWindowManager();
    ~FocusingWindowManager() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static void Focus(QWidget* window);
    static void FocusAfter(QWidget* leaving);
};

}  // namespace krm::test
