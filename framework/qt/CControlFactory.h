#pragma once

#include <QWidget>

#include "framework/CDialogUnits.h"
#include "resources/DialogTemplate.h"

namespace krm {

// Makes the native Qt control for one control of a template, placed in pixels.
class CControlFactory {
  public:
    static QWidget* Create(const ControlTemplate& control, QWidget* parent,
                           const CDialogUnits& units);
    // A control with the look and style of `model` (its text is not copied).
    static QWidget* Clone(const ControlTemplate& model, QWidget* parent, const QRect& geometry);

  private:
    static QWidget* Make(const ControlTemplate& control, QWidget* parent);
    static void ApplyCommonStyle(const ControlTemplate& control, QWidget* widget);
};

}  // namespace krm
