// A recording stand-in for the open-file dialog: records every request and
// answers from a queue the test fills (cancel when it is empty).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/app_services.h"

namespace tallwick::testing {

class FakeFileDialogs : public app::FileDialogs {
 public:
  std::vector<std::string> OpenFiles(const app::OpenFileRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return {};
    std::vector<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<app::OpenFileRequest> requests;
  std::deque<std::vector<std::string>> answers;
};

}  // namespace tallwick::testing
