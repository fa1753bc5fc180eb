#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/CDialog.h"

namespace krm {

// The licence agreement, run modally at every start: IDOK only when the user accepted.
class CLicenseDlg : public CDialog {
  public:
    static constexpr int kTemplateId = 201;
    static constexpr int kTextView = 1001;
    static constexpr int kAcceptButton = 1002;
    static constexpr int kDeclineButton = 1003;

    CLicenseDlg();

    // The text of a licence resource: what follows its 2-byte byte-order mark, as UTF-16LE, up to
    // a zero character if there is one.
    static std::string TextFromResource(std::span<const uint8_t> resource);

  protected:
    bool OnInitDialog() override;

  private:
    void ShowAgreement();
};

}  // namespace krm
