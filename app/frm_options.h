// The options dialog over the settings record.
#pragma once

#include <string_view>

#include <QDialog>

#include "app/app_services.h"
#include "config/lang_texts.h"
#include "config/settings.h"

namespace tallwick::app {

class TfrmOptions : public QDialog, public config::CaptionSink {
 public:
  // `settings` is the main window's record; OK writes the choices into it.
  TfrmOptions(config::TAppSettings& settings, const config::TLangTexts& texts, AppServices& services,
              QWidget* parent = nullptr);

  // Runs the dialog modally over the settings; true when closed with OK.
  bool ShowModal();

  // Captions of this window pushed by ApplyLanguage ("TfrmOptions" only).
  void SetCaption(std::string_view window, std::string_view control, std::string_view text) override;

 private:
  config::TAppSettings& settings_;
  const config::TLangTexts& texts_;
  AppServices& services_;
};

}  // namespace tallwick::app
