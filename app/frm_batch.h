// The batch window: a list of archives patched one after another.
#pragma once

#include <string_view>

#include <QDialog>

#include "app/app_services.h"
#include "config/lang_texts.h"
#include "config/settings.h"

namespace tallwick::app {

class TfrmBatch : public QDialog, public config::CaptionSink {
 public:
  TfrmBatch(const config::TAppSettings& settings, const config::TLangTexts& texts, JobHost& jobs,
            AppServices& services, QWidget* parent = nullptr);

  // Shows the window modally; returns when it is closed.
  void ShowModal();

  // Captions of this window pushed by ApplyLanguage ("TfrmBatch" only).
  void SetCaption(std::string_view window, std::string_view control, std::string_view text) override;

 private:
  const config::TAppSettings& settings_;
  const config::TLangTexts& texts_;
  JobHost& jobs_;
  AppServices& services_;
};

}  // namespace tallwick::app
