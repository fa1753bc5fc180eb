#pragma once

#include "ui/CMainDlg.h"

namespace krm {

// The main dialog the application creates; it adds nothing to CMainDlg.
class CUpdaterDlg : public CMainDlg {};

}  // namespace krm
