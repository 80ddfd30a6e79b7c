// The table of user-interface texts, its language files and the push of
// captions onto the windows. Texts are UTF-8; the built-in texts are Russian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallwick::config {

// One value per text, in the order the texts are read from a language file.
enum class LangKey : uint8_t {
  kGeneralOk,
  kGeneralCancel,
  kGeneralClose,
  kGeneralStop,
  kMainPatchJar,
  kMainBatchProcess,
  kMainOptions,
  kMainAbout,
  kMainExit,
  kMainReqFilesNotFound,
  kMainInitializing,
  kMainExtractingFiles,
  kMainWritingNokiaClasses,
  kMainNokiaFunctionsNotUsed,
  kMainPatchingFiles,
  kMainFilesPatchedCount,
  kMainWritingFullscreenClass,
  kMainCreatingJar,
  kMainCreatingJad,
  kMainCouldNotCreateJad,
  kMainClearingTempDir,
  kMainWorkFinished,
  kMainJarNotCreated,
  kMainOriginalFileRecovered,
  kMainFinished,
  kMainUploadToPhone,
  kMainMidwayNotConfigured,
  kMainAcceptFile,
  kBatchBatchProcessCaption,
  kBatchAddFiles,
  kBatchRemoveFromList,
  kBatchClearList,
  kBatchFile,
  kBatchBatch,
  kBatchStart,
  kBatchProcessingFinished,
  kBatchAcceptFiles,
  kBatchNothingSelected,
  kOptionsOptionsCaption,
  kOptionsJarOptions,
  kOptionsBackupJar,
  kOptionsAddNokiaClasses,
  kOptionsJadOptions,
  kOptionsModifyCreateJad,
  kOptionsFilterAttributes,
  kOptionsPhoneUpload,
  kOptionsAskMidway,
  kOptionsConfigureMidway,
  kOptionsCanvasRes,
  kOptionsWidth,
  kOptionsHeight,
  kOptionsPixels,
  kOptionsDragDrop,
  kOptionsConfirmDrop,
};

inline constexpr size_t kLangEntryCount = 54;

struct LangEntry {
  LangKey key;
  std::string_view section;
  std::string_view name;
  std::string_view builtin;  // UTF-8
};

// Every text, section by section ([General], [Main], [Batch], [Options]).
inline constexpr std::array<LangEntry, kLangEntryCount> kLangEntries{{
    {LangKey::kGeneralOk, "General", "Ok", "Ok"},
    {LangKey::kGeneralCancel, "General", "Cancel", "Отмена"},
    {LangKey::kGeneralClose, "General", "Close", "Закрыть"},
    {LangKey::kGeneralStop, "General", "Stop", "Остановить"},
    {LangKey::kMainPatchJar, "Main", "PatchJar", "Исправить Jar..."},
    {LangKey::kMainBatchProcess, "Main", "BatchProcess", "Пакетная обработка"},
    {LangKey::kMainOptions, "Main", "Options", "Настройки"},
    {LangKey::kMainAbout, "Main", "About", "О программе"},
    {LangKey::kMainExit, "Main", "Exit", "Выход"},
    {LangKey::kMainReqFilesNotFound, "Main", "ReqFilesNotFound",
     "Не найдены файлы, необходимые для работы программы:"},
    {LangKey::kMainInitializing, "Main", "Initializing", "Инициализация"},
    {LangKey::kMainExtractingFiles, "Main", "ExtractingFiles", "Извлечение файлов"},
    {LangKey::kMainWritingNokiaClasses, "Main", "WritingNokiaClasses", "Запись классов Nokia"},
    {LangKey::kMainNokiaFunctionsNotUsed, "Main", "NokiaFunctionsNotUsed",
     "Классы, использующие функции Nokia, не найдены"},
    {LangKey::kMainPatchingFiles, "Main", "PatchingFiles", "Исправление классов"},
    {LangKey::kMainFilesPatchedCount, "Main", "FilesPatchedCount", "Исправлено классов:"},
    {LangKey::kMainWritingFullscreenClass, "Main", "WritingFullscreenClass",
     "Запись класса для FullScreen"},
    {LangKey::kMainCreatingJar, "Main", "CreatingJar", "Создание jar файла"},
    {LangKey::kMainCreatingJad, "Main", "CreatingJad", "Модификация jad файла"},
    {LangKey::kMainCouldNotCreateJad, "Main", "CouldNotCreateJad", "Невозможно создать jad"},
    {LangKey::kMainClearingTempDir, "Main", "ClearingTempDir", "Очистка временной директории"},
    {LangKey::kMainWorkFinished, "Main", "WorkFinished", "Работа завершена"},
    {LangKey::kMainJarNotCreated, "Main", "JarNotCreated", "Jar не был создан :("},
    {LangKey::kMainOriginalFileRecovered, "Main", "OriginalFileRecovered",
     "Восстановлен оригинальный файл."},
    {LangKey::kMainFinished, "Main", "Finished", "Завершено!"},
    {LangKey::kMainUploadToPhone, "Main", "UploadToPhone", "Загрузить в телефон?"},
    {LangKey::kMainMidwayNotConfigured, "Main", "MidwayNotConfigured", "MIDway не настроен!"},
    {LangKey::kMainAcceptFile, "Main", "AcceptFile", "Принять файл:"},
    {LangKey::kBatchBatchProcessCaption, "Batch", "BatchProcessCaption", "Пакетная обработка"},
    {LangKey::kBatchAddFiles, "Batch", "AddFiles", "Добавить файлы"},
    {LangKey::kBatchRemoveFromList, "Batch", "RemoveFromList", "Удалить из списка"},
    {LangKey::kBatchClearList, "Batch", "ClearList", "Очистить список"},
    {LangKey::kBatchFile, "Batch", "File", "Файл"},
    {LangKey::kBatchBatch, "Batch", "Batch", "Пакет"},
    {LangKey::kBatchStart, "Batch", "Start", "Старт"},
    {LangKey::kBatchProcessingFinished, "Batch", "ProcessingFinished", "Обработка завершена!"},
    {LangKey::kBatchAcceptFiles, "Batch", "AcceptFiles", "Принять файл(ы)?"},
    {LangKey::kBatchNothingSelected, "Batch", "NothingSelected", "Ничего не выбрано!"},
    {LangKey::kOptionsOptionsCaption, "Options", "OptionsCaption", "Параметры"},
    {LangKey::kOptionsJarOptions, "Options", "JarOptions", "Настройки преобразования Jar"},
    {LangKey::kOptionsBackupJar, "Options", "BackupJar", "Создавать backup Jar-файла"},
    {LangKey::kOptionsAddNokiaClasses, "Options", "AddNokiaClasses",
     "Добавлять классы для совместимости с Nokia"},
    {LangKey::kOptionsJadOptions, "Options", "JadOptions", "Преобразование Jad"},
    {LangKey::kOptionsModifyCreateJad, "Options", "ModifyCreateJad",
     "Исправлять / создавать Jad-файл"},
    {LangKey::kOptionsFilterAttributes, "Options", "FilterAttributes",
     "Удалить лишние атрибуты из Jad и Manifest"},
    {LangKey::kOptionsPhoneUpload, "Options", "PhoneUpload", "Загрузка в телефон"},
    {LangKey::kOptionsAskMidway, "Options", "AskMidway",
     "Предлагать запуск MIDway для загрузки мидлета"},
    {LangKey::kOptionsConfigureMidway, "Options", "ConfigureMidway", "Настроить MIDway"},
    {LangKey::kOptionsCanvasRes, "Options", "CanvasRes", "Разрешение Canvas"},
    {LangKey::kOptionsWidth, "Options", "Width", "Ширина:"},
    {LangKey::kOptionsHeight, "Options", "Height", "Высота:"},
    {LangKey::kOptionsPixels, "Options", "Pixels", "точек"},
    {LangKey::kOptionsDragDrop, "Options", "DragDrop", "Drag&&Drop"},
    {LangKey::kOptionsConfirmDrop, "Options", "ConfirmDrop", "Подтверждать принятие файла"},
}};

constexpr bool LangEntriesFollowTheEnum() {
  for (size_t i = 0; i < kLangEntries.size(); ++i) {
    if (static_cast<size_t>(kLangEntries[i].key) != i) return false;
  }
  return true;
}
static_assert(LangEntriesFollowTheEnum());

constexpr const LangEntry& LangEntryOf(LangKey key) {
  return kLangEntries[static_cast<size_t>(key)];
}

// The LangKey of a "Section.Key" name, letter case ignored.
std::optional<LangKey> FindLangKey(std::string_view name);

// Section of a language file that may name the language.
inline constexpr std::string_view kLanguageFileSection = "Tallwick Language File";
inline constexpr std::string_view kLanguageNameKey = "Name";
// What LanguageDisplayName gives for the built-in texts.
inline constexpr std::string_view kDefaultLanguageName = "<Default>";

// The 54 texts. A new table holds the built-in texts.
class TLangTexts {
 public:
  TLangTexts();

  const std::string& Get(LangKey key) const { return texts_[static_cast<size_t>(key)]; }
  const std::string& operator[](LangKey key) const { return Get(key); }
  // By "Section.Key" name, letter case ignored; nullptr for an unknown name.
  const std::string* Find(std::string_view name) const;
  void Set(LangKey key, std::string text) { texts_[static_cast<size_t>(key)] = std::move(text); }

  friend bool operator==(const TLangTexts&, const TLangTexts&) = default;

 private:
  std::array<std::string, kLangEntryCount> texts_;
};

// Fills a table from the bytes of a language file: a key that is present
// gives its value, even an empty one; a missing key gives the built-in text.
// A file that is valid UTF-8 (with or without a byte-order mark) is read as
// UTF-8, any other as Windows-1251. Values are cut at 2047 bytes of the
// file's own encoding.
TLangTexts ParseLangTexts(std::string_view file_bytes);

// ParseLangTexts of the file at `path`; an empty path or a file that cannot
// be read gives the built-in texts. Nothing is reported.
TLangTexts LoadLangTexts(const std::filesystem::path& path);

// Receives the captions; the main, batch and options windows implement it.
class CaptionSink {
 public:
  virtual ~CaptionSink() = default;
  // `window` is the window's class name ("Tfrm", "TfrmBatch", "TfrmOptions"),
  // `control` the control's name, or empty for the window's own title. The
  // text of gBatch is a format holding one "%d" and a literal "%%".
  virtual void SetCaption(std::string_view window, std::string_view control,
                          std::string_view text) = 0;
};

// One caption push: the text of `key` followed by `suffix`.
struct CaptionPush {
  std::string_view window;
  std::string_view control;  // empty: the window's title
  LangKey key;
  std::string_view suffix;
};

// The captions, in the order they are pushed.
inline constexpr std::array<CaptionPush, 32> kCaptionPushes{{
    {"Tfrm", "btnJar", LangKey::kMainPatchJar, ""},
    {"Tfrm", "btnBatch", LangKey::kMainBatchProcess, ""},
    {"Tfrm", "btnOptions", LangKey::kMainOptions, ""},
    {"Tfrm", "btnAbout", LangKey::kMainAbout, ""},
    {"Tfrm", "btnExit", LangKey::kMainExit, ""},
    {"TfrmBatch", "", LangKey::kBatchBatchProcessCaption, ""},
    {"TfrmBatch", "btnAdd", LangKey::kBatchAddFiles, ""},
    {"TfrmBatch", "btnDel", LangKey::kBatchRemoveFromList, ""},
    {"TfrmBatch", "btnClear", LangKey::kBatchClearList, ""},
    {"TfrmBatch", "gFile", LangKey::kBatchFile, ""},
    {"TfrmBatch", "gBatch", LangKey::kBatchBatch, ": %d%%"},
    {"TfrmBatch", "btnCancel", LangKey::kGeneralClose, ""},
    {"TfrmBatch", "btnStart", LangKey::kBatchStart, ""},
    {"TfrmOptions", "", LangKey::kOptionsOptionsCaption, ""},
    {"TfrmOptions", "lblOptsJar", LangKey::kOptionsJarOptions, ""},
    {"TfrmOptions", "cbBackup", LangKey::kOptionsBackupJar, ""},
    {"TfrmOptions", "cbNokia", LangKey::kOptionsAddNokiaClasses, ""},
    {"TfrmOptions", "lblOptsJad", LangKey::kOptionsJadOptions, ""},
    {"TfrmOptions", "cbJad", LangKey::kOptionsModifyCreateJad, ""},
    {"TfrmOptions", "cbFilterAttr", LangKey::kOptionsFilterAttributes, ""},
    {"TfrmOptions", "lblOptsMidway", LangKey::kOptionsPhoneUpload, ""},
    {"TfrmOptions", "cbAskMidway", LangKey::kOptionsAskMidway, ""},
    {"TfrmOptions", "btnMidway", LangKey::kOptionsConfigureMidway, ""},
    {"TfrmOptions", "lblOptsCanvas", LangKey::kOptionsCanvasRes, ""},
    {"TfrmOptions", "lblCanvasW", LangKey::kOptionsWidth, ""},
    {"TfrmOptions", "lblCanvasH", LangKey::kOptionsHeight, ""},
    {"TfrmOptions", "lblCanvasWp", LangKey::kOptionsPixels, ""},
    {"TfrmOptions", "lblCanvasHp", LangKey::kOptionsPixels, ""},
    {"TfrmOptions", "lblOptsDragDrop", LangKey::kOptionsDragDrop, ""},
    {"TfrmOptions", "cbConfirmDrop", LangKey::kOptionsConfirmDrop, ""},
    {"TfrmOptions", "btnOk", LangKey::kGeneralOk, ""},
    {"TfrmOptions", "btnCancel", LangKey::kGeneralCancel, ""},
}};

// Pushes every caption of kCaptionPushes, in order.
void PushCaptions(const TLangTexts& texts, CaptionSink& sink);

// Replaces the whole table with the texts of the language file at `path`
// (LoadLangTexts), then pushes the captions.
void ApplyLanguage(TLangTexts& texts, const std::filesystem::path& path, CaptionSink& sink);

// How a language is listed: "<Default>" for an empty path; otherwise the Name
// value of section [Tallwick Language File], or, when that is missing or
// empty or the file cannot be read, the file name without its folder and its
// last extension; the whole file name when that would leave nothing but dots
// (".lng").
std::string LanguageDisplayName(const std::filesystem::path& path);

// The path a LangFile setting stands for. The program stores full paths; a
// relative one (only possible by editing the settings file by hand) is taken
// relative to the program folder. Empty stays empty.
std::filesystem::path ResolveLangFile(std::string_view lang_file,
                                      const std::filesystem::path& program_folder);

}  // namespace tallwick::config
