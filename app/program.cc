/*
 * Starts the desktop program: RunProgram builds the application object and the Qt message-box and
 * file-dialog services, then a Program. Program creates the main window and four dialogs owned by
 * the main window, hands them to it, and checks the engines before anything is shown. TApplication
 * catches any exception that escapes an event handler, reports it through the interface given to
 * SetUi, and treats the event as unhandled.
 */
#include "app/program.h"

#include <QScreen>
#include <QStyle>

#include "app/qt_ui.h"

namespace tallwick::app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // Until SetUi runs, ui_ is null, so an exception that escapes at that stage is caught and not
    // reported.
    if (ui_ != nullptr) ReportError(*ui_, e.what());
    return false;
  }
}

Program::Program(const ProgramPaths& paths, AppServices& services, EngineControl* engines) {
  QCoreApplication::setApplicationName(kApplicationTitle);
  QGuiApplication::setDesktopFileName(QStringLiteral("tallwick"));
  frm_ = std::make_unique<Tfrm>(paths, services, engines);
  about_ = std::make_unique<TfrmAbout>(services, frm_.get());
  options_ = std::make_unique<TfrmOptions>(frm_->Settings(), frm_->Texts(), services, frm_.get());
  batch_ = std::make_unique<TfrmBatch>(frm_->Settings(), frm_->Texts(), *frm_, services, frm_.get());
  lang_ = std::make_unique<config::TfrmLang>(paths.language_folders, services.ui, frm_.get());
  frm_->SetWindows(about_.get(), options_.get(), batch_.get(), lang_.get());
  started_ = frm_->CheckEngines();
}

Program::~Program() {
  // The dialogs are children of the main window: release them first.
  lang_.reset();
  batch_.reset();
  options_.reset();
  about_.reset();
  frm_.reset();
}

void Program::Show() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    frm_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frm_->size(), screen->availableGeometry()));
  }
  frm_->show();
  frm_->activateWindow();
}

int RunProgram(int argc, char** argv) {
  TApplication app(argc, argv);
  QtUserInterface ui;
  QtFileDialogs file_dialogs;
  app.SetUi(&ui);
  AppServices services{ui, file_dialogs};
  Program program(DefaultProgramPaths(), services);
  // When the check fails, no window is shown and exec is never entered.
  if (!program.Started()) return 1;
  program.Show();
  return app.exec();
}

}  // namespace tallwick::app
