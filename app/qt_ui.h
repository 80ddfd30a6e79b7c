// The desktop's answers to the windows: Qt message boxes, pending-event
// processing, the busy cursor and the open-file dialog.
#pragma once

#include "app/app_services.h"
#include "platform/user_interface.h"

namespace tallwick::app {

class QtUserInterface : public platform::UserInterface {
 public:
  platform::DialogResult ShowMessageBox(const platform::MessageBoxRequest& request) override;
  platform::PasswordAnswer AskPassword(const platform::PasswordRequest& request) override;
  void ProcessPendingMessages() override;
  void SetBusyCursor(bool busy) override;
};

class QtFileDialogs : public FileDialogs {
 public:
  std::vector<std::string> OpenFiles(const OpenFileRequest& request) override;
};

}  // namespace tallwick::app
