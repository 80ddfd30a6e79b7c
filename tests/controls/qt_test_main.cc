// Entry point of the widget and window tests: one application object for
// every case, on the offscreen platform unless the environment chose another.
// The window tests build it with TALLWICK_TEST_PROGRAM_APPLICATION so they run
// under the program's own application, where errors escaping handlers are
// reported as in the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#ifdef TALLWICK_TEST_PROGRAM_APPLICATION
#include "app/program.h"
#endif

namespace {

#ifdef TALLWICK_TEST_PROGRAM_APPLICATION
using TestApplication = tallwick::app::TApplication;
#else
using TestApplication = QApplication;
#endif

// The offscreen platform has no window opacity and says so on every fade
// frame; the opacity itself is still kept and checked by the tests.
QtMessageHandler default_handler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context,
                  const QString& message) {
  if (message.contains(QStringLiteral("does not support setting window opacity"))) return;
  if (default_handler != nullptr) default_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  // Discovery runs the binary outside CTest's environment as well.
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  testing::InitGoogleTest(&argc, argv);
  default_handler = qInstallMessageHandler(QuietHandler);
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
