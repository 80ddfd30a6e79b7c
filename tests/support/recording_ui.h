// A user interface for tests: records every box, prompt, pump and cursor change,
// and answers from queues the test fills (OK / the first button by default).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace tallwick::testing {

class RecordingUi : public platform::UserInterface {
 public:
  platform::DialogResult ShowMessageBox(const platform::MessageBoxRequest& request) override {
    boxes.push_back(request);
    if (!box_answers.empty()) {
      platform::DialogResult answer = box_answers.front();
      box_answers.pop_front();
      return answer;
    }
    return request.buttons.empty() ? platform::DialogResult::kOk : request.buttons.front().result;
  }

  platform::PasswordAnswer AskPassword(const platform::PasswordRequest& request) override {
    prompts.push_back(request);
    if (!password_answers.empty()) {
      platform::PasswordAnswer answer = password_answers.front();
      password_answers.pop_front();
      return answer;
    }
    return {platform::DialogResult::kCancel, ""};
  }

  void ProcessPendingMessages() override {
    ++pumps;
    if (on_pump) on_pump();
  }

  void SetBusyCursor(bool busy) override {
    cursor_calls.push_back(busy);
    busy_depth += busy ? 1 : -1;
  }

  std::string ApplicationTitle() const override { return title; }

  // Texts of every box shown, in order.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text);
    return texts;
  }
  int CountBoxes(const std::string& text) const {
    int count = 0;
    for (const auto& box : boxes) count += box.text == text ? 1 : 0;
    return count;
  }

  std::string title = "Tallwick";
  std::vector<platform::MessageBoxRequest> boxes;
  std::vector<platform::PasswordRequest> prompts;
  std::deque<platform::DialogResult> box_answers;
  std::deque<platform::PasswordAnswer> password_answers;
  std::vector<bool> cursor_calls;
  int busy_depth = 0;
  int pumps = 0;
  // Runs inside every pump, as a click handled by the event loop would.
  std::function<void()> on_pump;
};

}  // namespace tallwick::testing
