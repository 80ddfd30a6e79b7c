// The look every window shares (palette, fonts, panels and separators) and
// windows as data: a window's controls are a constexpr table that one
// function turns into widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QWidget>

#include "controls/paint_helpers.h"
#include "controls/rgb.h"

namespace tallwick {
class TAddressOpener;
class TFadeAnimator;
}

namespace tallwick::app {

// The windows paint with the controls' palette, under the names they use.
using Rgb = TRgb;
inline constexpr Rgb kWindowColor = kWindowBackground;
inline constexpr Rgb kPanelColor = kPanelFill;
inline constexpr Rgb kAccentColor = kAccent;
inline constexpr Rgb kHoverTextColor = kWhite;
inline constexpr Rgb kGaugeFillColor = kGaugeFill;
inline constexpr Rgb kLinkColor = kLinkText;

using tallwick::ToQColor;

// Arial and Verdana at a character height of 11 pixels (8 point at 96 dpi).
inline constexpr int kFontPixelSize = 11;
enum class FontRole : uint8_t {
  kNormal,       // Arial, regular
  kBold,         // Arial, bold: panel headings, buttons that end a dialog or start a run
  kVerdana,      // the about dialog
  kVerdanaBold,
};
// The font of a role, with the Liberation Sans and DejaVu Sans fallbacks.
QFont WindowFont(FontRole role);

enum class ControlKind : uint8_t {
  kPanel,       // panel fill with a one-pixel accent outline
  kSeparator,   // one-pixel accent line (the rectangle is the line)
  kOutline,     // accent outline only, nothing filled
  kFlatButton,  // flat button, caption left-aligned unless kCentered
  kLabel,       // plain text, transparent
  kConsole,     // read-only multi-line text without border, vertical scroll bar
  kList,        // single-selection list without border, panel fill
  kEdit,        // single-line edit without border, panel fill
  kCheckBox,    // glyph check box
  kGauge,       // gradient gauge
  kLinkLabel,   // link label
};

// Caption alignment of buttons and labels.
enum class TextAlign : uint8_t { kLeft, kCentered };

struct ControlRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// One control of a window. `text_key` names a language text ("Main.PatchJar")
// whose built-in value is the first caption; otherwise `text` is the caption.
struct ControlLayout {
  std::string_view name;
  ControlKind kind = ControlKind::kLabel;
  ControlRect rect;
  std::string_view text;
  std::string_view text_key;
  FontRole font = FontRole::kNormal;
  TextAlign align = TextAlign::kLeft;
};

struct WindowLayout {
  std::string_view class_name;  // "Tfrm", "TfrmOptions", ...
  std::string_view title;
  int client_width = 0;
  int client_height = 0;
  FontRole font = FontRole::kNormal;
  std::span<const ControlLayout> controls;
};

// The first caption of a control: the built-in text of its key, or its text.
std::string InitialText(const ControlLayout& control);

// Checks a table: names unique and not empty, rectangles inside the client
// area, every text key a known language text. Returns one line per fault.
std::vector<std::string> CheckWindowLayout(const WindowLayout& layout);

// The widgets a table built, by control name (each also carries the name as
// its objectName, so findChild works too).
class BuiltWindow {
 public:
  QWidget* Find(std::string_view name) const;
  // The control of that name; raises std::out_of_range for an unknown one.
  QWidget& Get(std::string_view name) const;
  template <typename T>
  T& As(std::string_view name) const {
    return dynamic_cast<T&>(Get(name));
  }
  // Sets a control's caption whatever its kind (button, label, gauge, ...).
  void SetText(std::string_view name, std::string_view text) const;
  const std::vector<std::pair<std::string, QWidget*>>& Controls() const { return controls_; }

 private:
  friend BuiltWindow BuildWindow(QWidget& window, const WindowLayout& layout,
                                 std::shared_ptr<TAddressOpener> opener);
  std::vector<std::pair<std::string, QWidget*>> controls_;
};

// Gives `window` the shared look (background, font, fixed client size, title)
// and creates every control of `layout` as its child, in table order (earlier
// controls lie below later ones).
// Link labels hand their addresses to `opener`; null: the desktop's.
BuiltWindow BuildWindow(QWidget& window, const WindowLayout& layout,
                        std::shared_ptr<TAddressOpener> opener = nullptr);

// Sets the caption of any widget BuildWindow makes.
void SetControlText(QWidget& control, std::string_view text);
// The caption of any widget BuildWindow makes.
std::string ControlText(const QWidget& control);

// Every window fades in on activation and out when hidden, its opacity
// moving by 10 (of 255) a frame. The window owns the animator.
inline constexpr int kFadeDeltaAlpha = 10;
TFadeAnimator& AddFadeAnimator(QWidget& window);

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToStdString(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace tallwick::app
