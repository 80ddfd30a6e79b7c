// The program's start: the application title, the five windows in their
// order, the engine check, and the general error report for errors that
// leave an event handler.
#pragma once

#include <memory>

#include <QApplication>

#include "app/app_services.h"
#include "app/frm.h"
#include "app/frm_about.h"
#include "app/frm_batch.h"
#include "app/frm_options.h"
#include "config/frm_lang.h"

namespace tallwick::app {

inline constexpr const char* kApplicationTitle = "Tallwick";

// Catches what an event handler lets escape and shows it in the general
// error report; the program goes on.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  void SetUi(platform::UserInterface* ui) { ui_ = ui; }

 private:
  platform::UserInterface* ui_ = nullptr;
};

class Program {
 public:
  // Creates the windows and checks the engines (nothing is shown yet).
  Program(const ProgramPaths& paths, AppServices& services, EngineControl* engines = nullptr);
  ~Program();

  // False when an engine library is missing: the box was shown and the
  // program must end without showing a window.
  bool Started() const { return started_; }
  // Shows the main window (which loads the settings) centred on the screen.
  void Show();

  Tfrm& frm() { return *frm_; }
  TfrmAbout& frmAbout() { return *about_; }
  TfrmOptions& frmOptions() { return *options_; }
  TfrmBatch& frmBatch() { return *batch_; }
  config::TfrmLang& frmLang() { return *lang_; }

 private:
  std::unique_ptr<Tfrm> frm_;
  std::unique_ptr<TfrmAbout> about_;
  std::unique_ptr<TfrmOptions> options_;
  std::unique_ptr<TfrmBatch> batch_;
  std::unique_ptr<config::TfrmLang> lang_;
  bool started_ = false;
};

// main(): the whole program on the running executable's paths. Returns the
// exit status: 0 after a normal close, 1 when an engine library is missing.
int RunProgram(int argc, char** argv);

}  // namespace tallwick::app
