// The user interface of a run nobody watches: no box is ever shown.
#pragma once

#include "platform/user_interface.h"

namespace tallwick::cli {

// Nothing is ever shown: the archive component runs unattended and its
// messages become the failure reason.
class SilentUi : public platform::UserInterface {
 public:
  platform::DialogResult ShowMessageBox(const platform::MessageBoxRequest& request) override {
    return request.buttons.empty() ? platform::DialogResult::kOk : request.buttons.front().result;
  }
  platform::PasswordAnswer AskPassword(const platform::PasswordRequest&) override {
    return {platform::DialogResult::kCancel, ""};
  }
  void ProcessPendingMessages() override {}
  void SetBusyCursor(bool) override {}
};

}  // namespace tallwick::cli
