/*
 * Turns a constexpr window table into Qt widgets with the shared look. BuildWindow styles the
 * window, then calls MakeControl for each ControlLayout in table order, sets fonts and geometry,
 * and records each widget under its name in a BuiltWindow for later lookup. SetControlText and
 * ControlText reach any built control's caption through a chain of dynamic casts.
 * CheckWindowLayout checks a table without creating any widget. The widgets belong to the window
 * through Qt's parent tree; BuiltWindow keeps only raw pointers to them.
 */
#include "app/window_look.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <set>
#include <stdexcept>

#include "config/lang_texts.h"
#include "controls/fade_animator.h"
#include "controls/flat_button.h"
#include "controls/glyph_check_box.h"
#include "controls/gradient_gauge.h"
#include "controls/link_label.h"

namespace tallwick::app {

namespace {

// Panels, separators and outlines: flat shapes that take no input.
class Shape : public QWidget {
 public:
  // Mouse events pass through a shape to whatever lies under it.
  Shape(ControlKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect r = rect();
    switch (kind_) {
      case ControlKind::kSeparator:
        painter.fillRect(r, ToQColor(kAccentColor));
        break;
      // A panel is filled first, then falls through to get the same outline that kOutline draws on
      // its own.
      case ControlKind::kPanel:
        painter.fillRect(r, ToQColor(kPanelColor));
        [[fallthrough]];
      default:
        painter.setPen(ToQColor(kAccentColor));
        // Shrinking the rectangle by one pixel keeps the right and bottom edges of the outline
        // inside the widget.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    }
  }

 private:
  ControlKind kind_;
};

// Turns a colour into a style-sheet value; for example, {10,20,30} gives "rgb(10,20,30)".
QString Rgba(Rgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.r).arg(c.g).arg(c.b); }

// Creates the widget for one table row as a child of parent. The caption is resolved once through
// InitialText and used by every kind that shows text.
QWidget* MakeControl(const ControlLayout& layout, QWidget* parent, const std::shared_ptr<TAddressOpener>& opener) {
  const QString text = ToQString(InitialText(layout));
  switch (layout.kind) {
    case ControlKind::kPanel:
    case ControlKind::kSeparator:
    case ControlKind::kOutline:
      return new Shape(layout.kind, parent);
    case ControlKind::kFlatButton: {
      auto* button = new TFlatButton(parent, ToQString(layout.name));
      button->ApplyProgramLook(layout.font == FontRole::kBold);
      button->SetAlignment(layout.align == TextAlign::kCentered ? TAlignment::taCenter : TAlignment::taLeftJustify);
      button->SetCaption(text);
      return button;
    }
    case ControlKind::kLabel: {
      auto* label = new QLabel(text, parent);
      label->setAlignment((layout.align == TextAlign::kCentered ? Qt::AlignHCenter : Qt::AlignLeft) |
                          Qt::AlignTop);
      return label;
    }
    case ControlKind::kConsole: {
      auto* console = new QPlainTextEdit(text, parent);
      console->setReadOnly(true);
      console->setFrameShape(QFrame::NoFrame);
      console->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      console->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      console->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:black;}").arg(Rgba(kPanelColor)));
      return console;
    }
    case ControlKind::kList: {
      auto* list = new QListWidget(parent);
      list->setFrameShape(QFrame::NoFrame);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setStyleSheet(QStringLiteral("QListWidget{background:%1;}").arg(Rgba(kPanelColor)));
      return list;
    }
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setFrame(false);
      edit->setStyleSheet(QStringLiteral("QLineEdit{background:%1;}").arg(Rgba(kPanelColor)));
      return edit;
    }
    case ControlKind::kCheckBox: {
      auto* box = new TGlyphCheckBox(parent);
      box->ApplyProgramLook();
      box->SetFontColor(Qt::black);  // captions in the window's black text
      box->SetCaption(text);
      return box;
    }
    case ControlKind::kGauge: {
      auto* gauge = new TGradientGauge(parent);
      gauge->ApplyProgramLook();
      gauge->SetText(text);
      return gauge;
    }
    case ControlKind::kLinkLabel: {
      auto* link = new TLinkLabel(parent, opener);
      // The same colour under the mouse: the link does not change colour.
      link->SetFocusColor(ToQColor(kLinkColor));
      link->SetFontColor(ToQColor(kLinkColor));
      link->SetLink(text);
      link->setText(text);
      // The label sets a font of its own; the table's font holds, underlined.
      QFont font = WindowFont(layout.font);
      font.setUnderline(true);
      link->setFont(font);
      return link;
    }
  }
  // Reached only for a kind value outside the listed enumerators, since each listed case returns.
  throw std::logic_error("unknown control kind");
}

}  // namespace

QFont WindowFont(FontRole role) {
  // Verdana roles ask for Verdana first and the others ask for Arial; both fall back to Liberation
  // Sans, then DejaVu Sans.
  const bool verdana = role == FontRole::kVerdana || role == FontRole::kVerdanaBold;
  QFont font(verdana ? QStringLiteral("Verdana") : QStringLiteral("Arial"));
  font.setFamilies({verdana ? QStringLiteral("Verdana") : QStringLiteral("Arial"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(kFontPixelSize);
  font.setBold(role == FontRole::kBold || role == FontRole::kVerdanaBold);
  return font;
}

std::string InitialText(const ControlLayout& control) {
  // When a key is given, the built-in text of that language entry wins; a key that is not found
  // falls back to the plain text.
  if (control.text_key.empty()) return std::string(control.text);
  if (std::optional<config::LangKey> key = config::FindLangKey(control.text_key)) {
    return std::string(config::LangEntryOf(*key).builtin);
  }
  return std::string(control.text);
}

std::vector<std::string> CheckWindowLayout(const WindowLayout& layout) {
  std::vector<std::string> faults;
  std::set<std::string_view> names;
  for (const ControlLayout& c : layout.controls) {
    const std::string name(c.name);
    if (c.name.empty()) faults.push_back("a control without a name");
    // The set keeps each name once, so a name used three times gives two faults, and a second
    // empty name counts as a duplicate too.
    if (!names.insert(c.name).second) faults.push_back(name + ": name used twice");
    const ControlRect& r = c.rect;
    // For example, a control at left 300 with width 120 in a window 400 wide fails because 420 >
    // 400, while a right edge exactly at the width passes.
    if (r.left < 0 || r.top < 0 || r.width < 0 || r.height < 0 || r.left + r.width > layout.client_width ||
        r.top + r.height > layout.client_height) {
      faults.push_back(name + ": outside the client area");
    }
    if (!c.text_key.empty() && !config::FindLangKey(c.text_key)) {
      faults.push_back(name + ": unknown text " + std::string(c.text_key));
    }
  }
  return faults;
}

QWidget* BuiltWindow::Find(std::string_view name) const {
  // Searches linearly in table order, so with duplicate names the first control wins.
  for (const auto& [control_name, widget] : controls_) {
    if (control_name == name) return widget;
  }
  return nullptr;
}

QWidget& BuiltWindow::Get(std::string_view name) const {
  QWidget* widget = Find(name);
  if (widget == nullptr) throw std::out_of_range("no control " + std::string(name));
  return *widget;
}

void BuiltWindow::SetText(std::string_view name, std::string_view text) const {
  SetControlText(Get(name), text);
}

BuiltWindow BuildWindow(QWidget& window, const WindowLayout& layout, std::shared_ptr<TAddressOpener> opener) {
  window.setObjectName(ToQString(layout.class_name));
  window.setWindowTitle(ToQString(layout.title));
  window.setFont(WindowFont(layout.font));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, ToQColor(kWindowColor));
  palette.setColor(QPalette::WindowText, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  // The table's client size becomes the window's fixed size, so the user cannot resize the window.
  window.setFixedSize(layout.client_width, layout.client_height);

  BuiltWindow built;
  for (const ControlLayout& c : layout.controls) {
    QWidget* widget = MakeControl(c, &window, opener);
    widget->setObjectName(ToQString(c.name));
    // Only controls whose font differs get a font of their own; the others inherit the window
    // font.
    if (c.font != layout.font) widget->setFont(WindowFont(c.font));
    // A zero or negative width or height means the table gives the control no size.
    if (c.rect.width > 0 && c.rect.height > 0) {
      widget->setGeometry(c.rect.left, c.rect.top, c.rect.width, c.rect.height);
    } else {
      // A control without a size in the table takes the size of its text,
      // measured in its own font.
      widget->adjustSize();
      widget->move(c.rect.left, c.rect.top);
    }
    built.controls_.emplace_back(std::string(c.name), widget);
  }
  return built;
}

void SetControlText(QWidget& control, std::string_view text) {
  const QString value = ToQString(text);
  // The order matters for widgets that match more than one cast: the program's own controls are
  // tried first. A widget that matches none gets the text as its window title.
  if (auto* flat = dynamic_cast<TFlatButton*>(&control)) {
    flat->SetCaption(value);
  } else if (auto* box = dynamic_cast<TGlyphCheckBox*>(&control)) {
    box->SetCaption(value);
  } else if (auto* button = dynamic_cast<QAbstractButton*>(&control)) {
    button->setText(value);
  } else if (auto* label = dynamic_cast<QLabel*>(&control)) {
    label->setText(value);
  } else if (auto* console = dynamic_cast<QPlainTextEdit*>(&control)) {
    console->setPlainText(value);
  } else if (auto* edit = dynamic_cast<QLineEdit*>(&control)) {
    edit->setText(value);
  } else if (auto* gauge = dynamic_cast<TGradientGauge*>(&control)) {
    gauge->SetText(value);
  } else {
    control.setWindowTitle(value);
  }
}

// Uses the same cast order as SetControlText, so reading a caption back returns what was set.
std::string ControlText(const QWidget& control) {
  if (auto* flat = dynamic_cast<const TFlatButton*>(&control)) return ToStdString(flat->Caption());
  if (auto* box = dynamic_cast<const TGlyphCheckBox*>(&control)) return ToStdString(box->Caption());
  if (auto* button = dynamic_cast<const QAbstractButton*>(&control)) return ToStdString(button->text());
  if (auto* label = dynamic_cast<const QLabel*>(&control)) return ToStdString(label->text());
  if (auto* console = dynamic_cast<const QPlainTextEdit*>(&control)) return ToStdString(console->toPlainText());
  if (auto* edit = dynamic_cast<const QLineEdit*>(&control)) return ToStdString(edit->text());
  if (auto* gauge = dynamic_cast<const TGradientGauge*>(&control)) return ToStdString(gauge->Text());
  return ToStdString(control.windowTitle());
}

// The animator is a child of window, so Qt deletes it with the window, and the returned reference
// is valid only as long as the window exists.
TFadeAnimator& AddFadeAnimator(QWidget& window) {
  auto* animator = new TFadeAnimator(&window);
  animator->setObjectName(QStringLiteral("FadeAnimator"));
  animator->SetDeltaAlpha(kFadeDeltaAlpha);
  animator->SetActive(true);
  return *animator;
}

}  // namespace tallwick::app
