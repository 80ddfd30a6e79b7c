// Entry point of the widget tests: one QApplication for every case, on the
// offscreen platform unless the environment chose another.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace {

// The offscreen platform has no window opacity and says so on every fade
// frame; the opacity itself is still kept and checked by the tests.
QtMessageHandler default_handler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context,
                  const QString& message) {
  if (message.contains(QStringLiteral("does not support setting window opacity"))) return;
  default_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  // Discovery runs the binary outside CTest's environment as well.
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  testing::InitGoogleTest(&argc, argv);
  default_handler = qInstallMessageHandler(QuietHandler);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
