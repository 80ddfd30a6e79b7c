// The small interface through which the core reaches the user: modal message
// boxes, a password prompt, processing of pending user-interface messages and
// the busy cursor. The GUI implements it with Qt, the command line with the
// terminal, tests with a recorder. Nothing here depends on a toolkit.
#pragma once

#include <string>
#include <vector>

namespace tallwick::platform {

// The kind decides the icon a box shows.
enum class MessageKind { kError, kInformation, kConfirmation, kWarning, kQuestion, kNone };

// What a box answers. The values are the usual modal results, so 0 means the
// box was closed without pressing any of its buttons.
enum class DialogResult {
  kNone = 0,
  kOk = 1,
  kCancel = 2,
  kAbort = 3,
  kRetry = 4,
  kIgnore = 5,
  kYes = 6,
  kNo = 7,
  kAll = 8,
  kNoToAll = 9,
  kYesToAll = 10,
};

// One button: the result it gives and its caption ("&" marks the accelerator).
struct DialogButton {
  DialogResult result = DialogResult::kNone;
  std::string caption;

  friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

struct MessageBoxRequest {
  MessageKind kind = MessageKind::kInformation;
  std::string title;
  std::string text;
  std::vector<DialogButton> buttons;
};

struct PasswordRequest {
  std::string title;
  std::string prompt;
  std::vector<DialogButton> buttons;
};

struct PasswordAnswer {
  DialogResult result = DialogResult::kNone;
  std::string text;
};

// Implementations must not throw: callers reach them from cleanup paths and
// from inside callbacks of C libraries.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Shows a modal box and returns the button pressed.
  virtual DialogResult ShowMessageBox(const MessageBoxRequest& request) = 0;
  // Asks for a password in a modal box with a masked text field.
  virtual PasswordAnswer AskPassword(const PasswordRequest& request) = 0;
  // Lets the user interface handle whatever input is waiting.
  virtual void ProcessPendingMessages() = 0;
  // Shows (true) or restores (false) the busy cursor. Callers balance the calls.
  virtual void SetBusyCursor(bool busy) = 0;
  // The title that boxes of the application carry.
  virtual std::string ApplicationTitle() const { return "Tallwick"; }
};

}  // namespace tallwick::platform
