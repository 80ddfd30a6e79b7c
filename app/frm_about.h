// The about dialog.
#pragma once

#include <QDialog>

#include "app/app_services.h"

namespace tallwick::app {

class TfrmAbout : public QDialog {
 public:
  TfrmAbout(AppServices& services, QWidget* parent = nullptr);

  // Shows the dialog modally; returns when it is closed.
  void ShowModal();

 private:
  AppServices& services_;
};

}  // namespace tallwick::app
