/*
 * Shows the wait cursor application-wide for the object's lifetime; Qt stacks overrides, so nested
 * objects work.
 */
#include "framework/CWaitCursor.h"

#include <QApplication>
#include <QCursor>

namespace krm {

CWaitCursor::CWaitCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CWaitCursor::~CWaitCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace krm
