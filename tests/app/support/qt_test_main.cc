// GoogleTest main for window tests: one application object for the whole
// binary, the program's own (so errors escaping handlers are reported as in
// the program), offscreen unless the environment names another platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/program.h"
#include <cstdlib>

namespace {

// The offscreen platform has no window opacity; every fade frame says so.
QtMessageHandler previous_handler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QStringLiteral("does not support setting window opacity"))) return;
  if (previous_handler != nullptr) previous_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  previous_handler = qInstallMessageHandler(QuietHandler);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  tallwick::app::TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
