#ifndef TALLWICK_CONTROLS_LINK_LABEL_H_
#define TALLWICK_CONTROLS_LINK_LABEL_H_

#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "controls/link_address.h"

namespace tallwick {

// A label whose font colour changes to FocusColor while the mouse is over
// it and returns to the normal colour when the mouse leaves.
//
// Properties (getter / setter, default):
//   FocusColor / SetFocusColor  red; the hover font colour
//   FontColor / SetFontColor    the palette's text colour; setting a colour
//                               other than FocusColor makes it the normal
//                               colour (so does a palette change)
//   text() / setText, font() / setFont   as for any label
// Events (sender first): OnMouseEnter, OnMouseLeave, OnMouseDown.
class THoverLabel : public QLabel {
  Q_OBJECT

 public:
  using NotifyEvent = std::function<void(THoverLabel* sender)>;
  using MouseEvent = std::function<void(THoverLabel* sender, Qt::MouseButton button,
                                        Qt::KeyboardModifiers shift, int x, int y)>;

  explicit THoverLabel(QWidget* parent = nullptr);

  QColor FocusColor() const;
  void SetFocusColor(const QColor& color);
  QColor FontColor() const;
  void SetFontColor(const QColor& color);

  void SetOnMouseEnter(NotifyEvent handler) { on_mouse_enter_ = std::move(handler); }
  void SetOnMouseLeave(NotifyEvent handler) { on_mouse_leave_ = std::move(handler); }
  void SetOnMouseDown(MouseEvent handler) { on_mouse_down_ = std::move(handler); }

 protected:
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  THoverColors colors_;
  NotifyEvent on_mouse_enter_;
  NotifyEvent on_mouse_leave_;
  MouseEvent on_mouse_down_;
};

// A hover label that is a hyperlink: underlined, with the hand cursor, and
// opening LinkType's prefix + Link when any mouse button is pressed on it.
// A refusal goes to the error report (Qt event handlers must not throw):
// the application's general one when it set it, else an error box titled
// "Tallwick".
//
// Properties (getter / setter, default):
//   Link / SetLink          "www.example.com" (also the default caption);
//                           the address without its scheme
//   LinkType / SetLinkType  lnHttp; stores only
//   FontColor               navy, RGB 0, 0, 128, font underlined
//   toolTip()               "Open this address"
// The program's labels use the link colour RGB 90, 141, 197 for both the
// font and FocusColor.
class TLinkLabel : public THoverLabel {
  Q_OBJECT

 public:
  // `opener` hands addresses to the desktop; null uses the desktop's own.
  explicit TLinkLabel(QWidget* parent = nullptr,
                      std::shared_ptr<TAddressOpener> opener = nullptr);

  QString Link() const { return link_; }
  void SetLink(const QString& link) { link_ = link; }
  TURLType LinkType() const { return link_type_; }
  void SetLinkType(TURLType type) { link_type_ = type; }

  // Opens the address now; throws TLinkOpenError on a refusal.
  void Open();

  // Receives the message of a refused open from the mouse handler.
  using ErrorReport = std::function<void(const std::string& message)>;
  void SetErrorReport(ErrorReport report) { error_report_ = std::move(report); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::shared_ptr<TAddressOpener> opener_;
  ErrorReport error_report_;
  QString link_;
  TURLType link_type_ = TURLType::lnHttp;
};

// Opens addresses with QDesktopServices; a refusal is code 31, the shell's
// "no program is associated with this kind of address".
class TDesktopAddressOpener : public TAddressOpener {
 public:
  int OpenAddress(const std::string& address) override;
};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_LINK_LABEL_H_
