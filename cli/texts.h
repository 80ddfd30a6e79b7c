// Everything tallwick-cli says in words, taken from the language texts so
// that a user never sees two languages mixed.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "config/lang_texts.h"
#include "patch/suite_check.h"

namespace tallwick::cli {

// The text of `key` with its "%1".."%9" filled in.
std::string Say(const config::TLangTexts& texts, config::LangKey key,
                std::initializer_list<std::string_view> args = {});

// --help: every line fits 80 columns.
std::string HelpText(const config::TLangTexts& texts, const std::filesystem::path& settings_file);

// --version: the version and the licence line.
std::string VersionText();

std::string UsageErrorText(const config::TLangTexts& texts, const UsageError& error);

// Why a file cannot be patched, in plain words.
std::string ProblemText(const config::TLangTexts& texts, const patch::SuiteCheck& check);

}  // namespace tallwick::cli
