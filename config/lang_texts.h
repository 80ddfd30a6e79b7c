// The table of user-interface texts, its language files and the push of
// captions onto the windows. Texts are UTF-8; the built-in texts are Russian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tallwick::config {

// One value per text, in the order the texts are read from a language file.
enum class LangKey : uint8_t {
  // Each enumerator's value is its index in kLangEntries and in the array inside TLangTexts:
  // kGeneralOk is 0, kOptionsConfirmDrop is 53 and kCliStopped is 155. To add a text, add its
  // enumerator and its kLangEntries row at the same place and raise kLangEntryCount. The
  // static_assert below rejects a table that falls out of step.
  kGeneralOk,
  kGeneralCancel,
  kGeneralClose,
  // kGeneralStop is the only [General] text that kCaptionPushes never uses.
  kGeneralStop,
  // kMainPatchJar through kMainExit (indices 4..8) are the captions of the main window's five
  // buttons.
  kMainPatchJar,
  kMainBatchProcess,
  kMainOptions,
  kMainAbout,
  kMainExit,
  // From here to kMainAcceptFile, none of the [Main] texts appears in kCaptionPushes.
  kMainReqFilesNotFound,
  kMainInitializing,
  kMainExtractingFiles,
  kMainWritingNokiaClasses,
  kMainNokiaFunctionsNotUsed,
  kMainPatchingFiles,
  // This text ends in a colon and has no placeholder, unlike the counting texts of [Cli], which
  // use %1.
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
  // [Batch] starts at index 28. Its last three texts, ProcessingFinished, AcceptFiles and
  // NothingSelected, are not pushed as captions.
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
  // [Options] starts at index 38, and every one of its texts has at least one caption push.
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
  // This is the last window text, at index 53; kWindowLangEntryCount is one past it.
  kOptionsConfirmDrop,
  // The command line's own lines.
  kCliPatched,
  // kCliClassRetargeted and kCliClassesRetargeted share one built-in text with a single %1 but
  // remain two keys, so a language file can word them differently.
  kCliClassRetargeted,
  kCliClassesRetargeted,
  kCliNokiaAdded,
  kCliSignatureRemoved,
  kCliSignatureNotice,
  kCliFailed,
  kCliUnchanged,
  kCliCanvasExtends,
  kCliNoCanvas,
  // kCliSummary takes three arguments through FormatText, as %1, %2 and %3.
  kCliSummary,
  kCliSizeUsed,
  kCliNoSuchFile,
  kCliIsFolder,
  kCliNotRegularFile,
  kCliPermissionDenied,
  kCliNotZip,
  kCliDamagedArchive,
  kCliStandardInput,
  kCliIsDescriptor,
  kCliIsBackup,
  kCliSharedDescriptor,
  kCliCannotSearch,
  kCliNothingFound,
  kCliScratchFolder,
  kCliEnginesMissing,
  kCliSettingsNotFound,
  // The range 1..32767 in this built-in text matches the one given by kCliHelpWidth and
  // kCliHelpHeight.
  kCliSettingsSize,
  kCliLangNotFound,
  kCliOutputFolder,
  kCliWriteError,
  kCliNoFile,
  kCliNeedsValue,
  // kCliNeedsNumber has the most placeholders, four: the option, the lowest and highest values
  // allowed, and the rejected value.
  kCliNeedsNumber,
  kCliTakesNoValue,
  kCliUnknownOption,
  kCliConflict,
  kCliUnknownPhone,
  kCliAmbiguousPhone,
  kCliInvalidMask,
  kCliTryHelp,
  kCliCanvas,
  kCliWillRetarget,
  kCliNotRetargeted,
  kCliNoCanvasClass,
  kCliVendorApis,
  // kCliNone and kCliNo have the same built-in text but stay separate keys, so a translation may
  // tell them apart.
  kCliNone,
  kCliSigned,
  kCliYes,
  kCliNo,
  kCliProfile,
  kCliClassVersions,
  kCliDescriptorMatches,
  kCliDescriptorSize,
  kCliDescriptorUrl,
  kCliNoDescriptor,
  kCliPatchedBefore,
  kCliWillBePatched,
  kCliAlreadyPatched,
  kCliNothingToRetarget,
  kCliCannotBePatched,
  kCliVerdict,
  kCliDryRun,
  kCliRestored,
  kCliNoBackup,
  kCliKeptExists,
  kCliDescriptorNotUpdated,
  // The help texts run from here to kCliHelpExit2; only kCliHelpSettingsPlace among them has a
  // placeholder.
  kCliHelpUsage,
  kCliHelpAbout,
  kCliHelpWidth,
  kCliHelpHeight,
  kCliHelpPhone,
  kCliHelpListPhones,
  kCliHelpBackup,
  kCliHelpNokia,
  kCliHelpJad,
  kCliHelpFilter,
  kCliHelpRecursive,
  kCliHelpInclude,
  kCliHelpExclude,
  kCliHelpOutput,
  kCliHelpInspect,
  kCliHelpRestore,
  kCliHelpDryRun,
  kCliHelpJson,
  kCliHelpSettings,
  kCliHelpLang,
  kCliHelpJobs,
  kCliHelpVerbose,
  kCliHelpQuiet,
  kCliHelpHelp,
  kCliHelpVersion,
  kCliHelpSettingsPlace,
  kCliHelpLocale,
  // kCliHelpExit and kCliHelpExit2 split one sentence: the first ends with a comma and the second
  // continues it.
  kCliHelpExit,
  kCliHelpExit2,
  kCliPhoneNote,
  // kCliRestoredAlone takes one argument, where kCliRestored takes two.
  kCliRestoredAlone,
  kCliOutputIsOriginal,
  kCliAlreadyRetargeted,
  kCliSameOutput,
  kCliStopped,
};

// The 54 texts of the windows, then the command line's.
inline constexpr size_t kWindowLangEntryCount = 54;
// That makes 156 in all: indices 0..53 belong to the windows and 54..155 to the command line. This
// count sizes both kLangEntries and the array of TLangTexts, so adding an enumerator without
// raising it breaks the build.
inline constexpr size_t kLangEntryCount = kWindowLangEntryCount + 102;

// One row per text. section and name say where a language file holds the text; builtin is the text
// used when the file lacks that key.
struct LangEntry {
  LangKey key;
  std::string_view section;
  std::string_view name;
  // It may hold %1..%9, which FormatText fills. A number with no argument stays as written, so a
  // translation that writes %4 where only three arguments come would show "%4" literally.
  std::string_view builtin;  // UTF-8
};

// Every text, section by section ([General], [Main], [Batch], [Options],
// then [Cli]).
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
    {LangKey::kCliPatched, "Cli", "Patched", "исправлен"},
    {LangKey::kCliClassRetargeted, "Cli", "ClassRetargeted", "перенаправлено классов: %1"},
    {LangKey::kCliClassesRetargeted, "Cli", "ClassesRetargeted", "перенаправлено классов: %1"},
    {LangKey::kCliNokiaAdded, "Cli", "NokiaAdded", "добавлены классы Nokia"},
    {LangKey::kCliSignatureRemoved, "Cli", "SignatureRemoved", "подпись удалена"},
    {LangKey::kCliSignatureNotice, "Cli", "SignatureNotice", "Подпись удалена: мидлет устанавливается как недоверенный"},
    {LangKey::kCliFailed, "Cli", "Failed", "ошибка: %1"},
    {LangKey::kCliUnchanged, "Cli", "Unchanged", "не изменён: нет классов для перенаправления"},
    {LangKey::kCliCanvasExtends, "Cli", "CanvasExtends", "его canvas наследует %1"},
    {LangKey::kCliNoCanvas, "Cli", "NoCanvas", "в нём нет canvas"},
    {LangKey::kCliSummary, "Cli", "Summary", "исправлено: %1, без изменений: %2, ошибок: %3"},
    {LangKey::kCliSizeUsed, "Cli", "SizeUsed", "размер canvas: %1x%2"},
    {LangKey::kCliNoSuchFile, "Cli", "NoSuchFile", "нет такого файла"},
    {LangKey::kCliIsFolder, "Cli", "IsFolder", "это папка"},
    {LangKey::kCliNotRegularFile, "Cli", "NotRegularFile", "не обычный файл"},
    {LangKey::kCliPermissionDenied, "Cli", "PermissionDenied", "доступ запрещён: %1"},
    {LangKey::kCliNotZip, "Cli", "NotZip", "не zip-архив"},
    {LangKey::kCliDamagedArchive, "Cli", "DamagedArchive", "повреждённый архив: %1"},
    {LangKey::kCliStandardInput, "Cli", "StandardInput", "стандартный ввод не обрабатывается; укажите файл"},
    {LangKey::kCliIsDescriptor, "Cli", "IsDescriptor", "это дескриптор"},
    {LangKey::kCliIsBackup, "Cli", "IsBackup", "это резервная копия: скопируйте её под именем .jar, чтобы исправить"},
    {LangKey::kCliSharedDescriptor, "Cli", "SharedDescriptor", "использует тот же дескриптор %1, что и %2; обработайте их по одному"},
    {LangKey::kCliCannotSearch, "Cli", "CannotSearch", "невозможно просмотреть папку: %1"},
    {LangKey::kCliNothingFound, "Cli", "NothingFound", "в папке %1 архивы не найдены"},
    {LangKey::kCliScratchFolder, "Cli", "ScratchFolder", "невозможно создать временную папку %1: %2"},
    {LangKey::kCliEnginesMissing, "Cli", "EnginesMissing", "библиотеки UnzEngine.so и ZipEngine.so не найдены рядом с %1"},
    {LangKey::kCliSettingsNotFound, "Cli", "SettingsNotFound", "файл настроек %1 не найден"},
    {LangKey::kCliSettingsSize, "Cli", "SettingsSize", "файл настроек %1: %2=%3 вне диапазона 1..32767"},
    {LangKey::kCliLangNotFound, "Cli", "LangNotFound", "невозможно прочитать языковой файл %1"},
    {LangKey::kCliOutputFolder, "Cli", "OutputFolder", "папка вывода %1: %2"},
    {LangKey::kCliWriteError, "Cli", "WriteError", "невозможно записать вывод: %1"},
    {LangKey::kCliNoFile, "Cli", "NoFile", "не указан ФАЙЛ"},
    {LangKey::kCliNeedsValue, "Cli", "NeedsValue", "параметру '%1' нужно значение"},
    {LangKey::kCliNeedsNumber, "Cli", "NeedsNumber", "параметру '%1' нужно число от %2 до %3, а не '%4'"},
    {LangKey::kCliTakesNoValue, "Cli", "TakesNoValue", "параметр '%1' не принимает значения"},
    {LangKey::kCliUnknownOption, "Cli", "UnknownOption", "неизвестный параметр '%1'"},
    {LangKey::kCliConflict, "Cli", "Conflict", "параметры '%1' и '%2' несовместимы"},
    {LangKey::kCliUnknownPhone, "Cli", "UnknownPhone", "неизвестный телефон '%1'; см. --list-phones"},
    {LangKey::kCliAmbiguousPhone, "Cli", "AmbiguousPhone", "телефон '%1' может означать: %2"},
    {LangKey::kCliInvalidMask, "Cli", "InvalidMask", "неверная маска: %1"},
    {LangKey::kCliTryHelp, "Cli", "TryHelp", "Подробности: 'tallwick-cli --help'."},
    {LangKey::kCliCanvas, "Cli", "Canvas", "класс canvas %1 наследует %2: %3"},
    {LangKey::kCliWillRetarget, "Cli", "WillRetarget", "будет перенаправлен"},
    {LangKey::kCliNotRetargeted, "Cli", "NotRetargeted", "не перенаправляется"},
    {LangKey::kCliNoCanvasClass, "Cli", "NoCanvasClass", "ни один класс не наследует canvas"},
    {LangKey::kCliVendorApis, "Cli", "VendorApis", "API производителей: %1"},
    {LangKey::kCliNone, "Cli", "None", "нет"},
    {LangKey::kCliSigned, "Cli", "Signed", "подписан: %1"},
    {LangKey::kCliYes, "Cli", "Yes", "да"},
    {LangKey::kCliNo, "Cli", "No", "нет"},
    {LangKey::kCliProfile, "Cli", "Profile", "профиль: %1, конфигурация: %2"},
    {LangKey::kCliClassVersions, "Cli", "ClassVersions", "версии class-файлов: %1"},
    {LangKey::kCliDescriptorMatches, "Cli", "DescriptorMatches", "дескриптор: размер и URL соответствуют jar"},
    {LangKey::kCliDescriptorSize, "Cli", "DescriptorSize", "дескриптор: MIDlet-Jar-Size %1, а в jar %2 байт"},
    {LangKey::kCliDescriptorUrl, "Cli", "DescriptorUrl", "дескриптор: MIDlet-Jar-URL %1 не указывает на %2"},
    {LangKey::kCliNoDescriptor, "Cli", "NoDescriptor", "дескриптор: нет"},
    {LangKey::kCliPatchedBefore, "Cli", "PatchedBefore", "исправлен этой программой: %1"},
    {LangKey::kCliWillBePatched, "Cli", "WillBePatched", "будет исправлен"},
    {LangKey::kCliAlreadyPatched, "Cli", "AlreadyPatched", "уже исправлен для %1x%2"},
    {LangKey::kCliNothingToRetarget, "Cli", "NothingToRetarget", "перенаправлять нечего"},
    {LangKey::kCliCannotBePatched, "Cli", "CannotBePatched", "не может быть исправлен: %1"},
    {LangKey::kCliVerdict, "Cli", "Verdict", "итог: %1"},
    {LangKey::kCliDryRun, "Cli", "DryRun", "пробный запуск: %1"},
    {LangKey::kCliRestored, "Cli", "Restored", "восстановлен из %1; исправленный jar сохранён как %2"},
    {LangKey::kCliNoBackup, "Cli", "NoBackup", "нет резервной копии %1 для восстановления"},
    {LangKey::kCliKeptExists, "Cli", "KeptExists", "%1 уже существует; сначала переместите его"},
    {LangKey::kCliDescriptorNotUpdated, "Cli", "DescriptorNotUpdated", "невозможно обновить дескриптор %1"},
    {LangKey::kCliHelpUsage, "Cli", "HelpUsage", "использование: tallwick-cli [параметры] ПУТЬ...   (ПУТЬ: .jar или папка)"},
    {LangKey::kCliHelpAbout, "Cli", "HelpAbout", "Исправляет мидлеты (.jar и .jad) для работы во весь экран."},
    {LangKey::kCliHelpWidth, "Cli", "HelpWidth", "ширина canvas, 1..32767"},
    {LangKey::kCliHelpHeight, "Cli", "HelpHeight", "высота canvas, 1..32767"},
    {LangKey::kCliHelpPhone, "Cli", "HelpPhone", "размер canvas телефона Motorola"},
    {LangKey::kCliHelpListPhones, "Cli", "HelpListPhones", "список телефонов и их размеров"},
    {LangKey::kCliHelpBackup, "Cli", "HelpBackup", "сохранять game.jar.bak"},
    {LangKey::kCliHelpNokia, "Cli", "HelpNokia", "добавлять классы Nokia UI"},
    {LangKey::kCliHelpJad, "Cli", "HelpJad", "создавать / исправлять .jad"},
    {LangKey::kCliHelpFilter, "Cli", "HelpFilter", "удалять строки MIDxlet и Install-Notify"},
    {LangKey::kCliHelpRecursive, "Cli", "HelpRecursive", "искать и во вложенных папках"},
    {LangKey::kCliHelpInclude, "Cli", "HelpInclude", "брать файлы по МАСКЕ (по умолчанию *.jar)"},
    {LangKey::kCliHelpExclude, "Cli", "HelpExclude", "пропускать файлы по МАСКЕ"},
    {LangKey::kCliHelpOutput, "Cli", "HelpOutput", "писать результат в ПАПКУ, не меняя оригиналы"},
    {LangKey::kCliHelpInspect, "Cli", "HelpInspect", "показать, что будет сделано; ничего не менять"},
    {LangKey::kCliHelpRestore, "Cli", "HelpRestore", "вернуть game.jar.bak на место game.jar"},
    {LangKey::kCliHelpDryRun, "Cli", "HelpDryRun", "проверить всё, ничего не записывая"},
    {LangKey::kCliHelpJson, "Cli", "HelpJson", "один объект JSON на файл"},
    {LangKey::kCliHelpSettings, "Cli", "HelpSettings", "настройки из ФАЙЛА"},
    {LangKey::kCliHelpLang, "Cli", "HelpLang", "тексты: ru, en или файл .lng"},
    {LangKey::kCliHelpJobs, "Cli", "HelpJobs", "файлов одновременно"},
    {LangKey::kCliHelpVerbose, "Cli", "HelpVerbose", "показывать каждый шаг и размер"},
    {LangKey::kCliHelpQuiet, "Cli", "HelpQuiet", "только ошибки, без индикатора"},
    {LangKey::kCliHelpHelp, "Cli", "HelpHelp", "показать эту справку"},
    {LangKey::kCliHelpVersion, "Cli", "HelpVersion", "показать версию"},
    {LangKey::kCliHelpSettingsPlace, "Cli", "HelpSettingsPlace", "Настройки: %1"},
    {LangKey::kCliHelpLocale, "Cli", "HelpLocale", "Язык по LC_ALL, LC_MESSAGES или LANG: ru* русский, иначе английский."},
    {LangKey::kCliHelpExit, "Cli", "HelpExit", "Код выхода: 0 всё сделано, 1 ошибка в файле, 2 ошибка вызова,"},
    {LangKey::kCliHelpExit2, "Cli", "HelpExit2", "130/143 прерван."},
    {LangKey::kCliPhoneNote, "Cli", "PhoneNote", "экран %1; размер canvas не подтверждён"},
    {LangKey::kCliRestoredAlone, "Cli", "RestoredAlone", "восстановлен из %1"},
    {LangKey::kCliOutputIsOriginal, "Cli", "OutputIsOriginal", "%1 — это сам оригинал"},
    {LangKey::kCliAlreadyRetargeted, "Cli", "AlreadyRetargeted", "уже на полноэкранном canvas"},
    {LangKey::kCliSameOutput, "Cli", "SameOutput", "его результат %1 записывался бы и для %2"},
    {LangKey::kCliStopped, "Cli", "Stopped", "остановлен"},
}};

// Checks at compile time that row i of kLangEntries carries the key whose value is i, which lets
// Get and LangEntryOf index by key. If the row for kBatchFile (32) were left out, index 32 would
// hold kBatchBatch (33) and the check would fail. Too few rows also fail, because the unfilled
// tail gets key 0.
constexpr bool LangEntriesFollowTheEnum() {
  for (size_t i = 0; i < kLangEntries.size(); ++i) {
    if (static_cast<size_t>(kLangEntries[i].key) != i) return false;
  }
  return true;
}
// A table out of order stops the build rather than sending texts to the wrong keys.
static_assert(LangEntriesFollowTheEnum());

// There is no search here; the lookup relies on the order proven above, so key must be one of the
// enumerators.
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

// The texts. A new table holds the built-in texts.
class TLangTexts {
 public:
  TLangTexts();

  // Returns a reference into the table itself, indexed by the key's value. The string it refers to
  // changes when Set replaces that text.
  const std::string& Get(LangKey key) const { return texts_[static_cast<size_t>(key)]; }
  const std::string& operator[](LangKey key) const { return Get(key); }
  // By "Section.Key" name, letter case ignored; nullptr for an unknown name.
  const std::string* Find(std::string_view name) const;
  // Takes the text by value and moves it in. Nothing checks that its placeholders match those of
  // the built-in text.
  void Set(LangKey key, std::string text) { texts_[static_cast<size_t>(key)] = std::move(text); }

  // Two tables are equal only when all 156 texts match byte for byte.
  friend bool operator==(const TLangTexts&, const TLangTexts&) = default;

 private:
  // One string per LangKey, stored at the key's value.
  std::array<std::string, kLangEntryCount> texts_;
};

// `text` with each "%1".."%9" replaced by the argument of that number; a
// number without an argument stays as written.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args);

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
  // Virtual, so a sink can be destroyed through this base.
  virtual ~CaptionSink() = default;
  // `window` is the window's class name ("Tfrm", "TfrmBatch", "TfrmOptions"),
  // `control` the control's name, or empty for the window's own title. The
  // text of gBatch is a format holding one "%d" and a literal "%%".
  virtual void SetCaption(std::string_view window, std::string_view control,
                          std::string_view text) = 0;
};

// One caption push: the text of `key` followed by `suffix`.
struct CaptionPush {
  // The class name of the target window, passed unchanged to SetCaption.
  std::string_view window;
  std::string_view control;  // empty: the window's title
  // Several pushes may share a key: kOptionsPixels labels both lblCanvasWp and lblCanvasHp.
  // kGeneralClose labels the batch window's btnCancel, while the options window's btnCancel gets
  // kGeneralCancel.
  LangKey key;
  // Appended after the text. Only gBatch has a suffix, ": %d%%", so with the built-in text the
  // window gets "Пакет: %d%%", which formatted with 40 reads "Пакет: 40%".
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
