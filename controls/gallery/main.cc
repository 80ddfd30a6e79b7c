// A window that shows every custom control in each of its states, so that a
// person can look at them. With --screenshot FILE it saves what the screen
// shows of the window and quits.
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "controls/fade_animator.h"
#include "controls/flat_button.h"
#include "controls/glyph_check_box.h"
#include "controls/gradient_gauge.h"
#include "controls/link_label.h"
#include "controls/paint_helpers.h"

namespace tallwick {
namespace {

// Paints the panel fill with a one-pixel accent outline.
class Panel : public QWidget {
 public:
  // The panel sits at `area` in its parent's coordinates. The heading is a child label at (8, 5),
  // so it is drawn over the fill that paintEvent lays down.
  Panel(QWidget* parent, const QString& heading, QRect area) : QWidget(parent) {
    setGeometry(area);
    auto* title = new QLabel(heading, this);
    title->setFont(ControlFont(/*bold=*/true));
    title->setStyleSheet(QStringLiteral("color: rgb(13, 84, 155)"));
    title->move(8, 5);
  }

 protected:
  // The fill comes first and the outline second, so the fill cannot cover the outline.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kPanelFill));
    OutlineRect(painter, 0, 0, width(), height(), ToQColor(kAccent));
  }
};

// Makes a grey descriptive label. The parent owns it through Qt's parent-child ownership, and most
// callers drop the returned pointer.
QLabel* Note(QWidget* parent, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setFont(ControlFont());
  label->setStyleSheet(QStringLiteral("color: rgb(80, 80, 80)"));
  label->move(x, y);
  return label;
}

// sendEvent delivers the enter event synchronously, at local point (5, 5). The widget takes its
// hover look without the real cursor moving.
void ShowHover(QWidget* widget) {
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(widget, &enter);
}

// The enter event comes first, so the press lands on a widget that is already under the mouse. No
// release follows, so the press never completes into a click and the button keeps its pressed
// look.
void ShowPressed(QWidget* widget) {
  ShowHover(widget);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
}

// Holds the pointers to the controls that ShowStates and ShowLabelHover later put into mouse or
// focus states.
class Gallery : public QWidget {
 public:
  // The fixed 720 x 470 size fits the four panel rectangles with 10-pixel margins. For example,
  // the right panel spans x 360 + 350 = 710, and the lower panels end at y 220 + 240 = 460.
  Gallery() {
    setWindowTitle(QStringLiteral("Tallwick controls"));
    setFixedSize(720, 470);
    // The window colour and autoFillBackground together make the gaps between panels show
    // kWindowBackground.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(kWindowBackground));
    setPalette(palette);
    setAutoFillBackground(true);
    fader_ = new TFadeAnimator(this);
    fader_->SetDeltaAlpha(10);
    fader_->SetActive(true);

    // Each Build method places its controls in panel coordinates. On every row the note is at x
    // 10, and the control is 2 pixels higher at x 120 or 180 so the two line up.
    BuildButtons(new Panel(this, QStringLiteral("Flat buttons"), QRect(10, 10, 340, 200)));
    BuildCheckBoxes(new Panel(this, QStringLiteral("Glyph check boxes"), QRect(360, 10, 350, 200)));
    BuildGauges(new Panel(this, QStringLiteral("Gradient gauges"), QRect(10, 220, 460, 240)));
    BuildLinks(new Panel(this, QStringLiteral("Link labels"), QRect(480, 220, 230, 240)));
  }

  // Puts the buttons whose looks come from the mouse into those looks.
  void ShowStates() {
    // setFocus only shows once the window is active. main calls this from a timer after show() and
    // activateWindow().
    ShowHover(hover_);
    ShowPressed(pressed_);
    ShowHover(default_hover_);
    focused_->setFocus();
  }

 private:
  // The program look is applied here, and the caller then sets the caption and keeps the pointer
  // if it needs one.
  TFlatButton* Button(QWidget* panel, const QString& name, int x, int y, bool bold = false) {
    auto* button = new TFlatButton(panel, name);
    button->ApplyProgramLook(bold);
    button->move(x, y);
    return button;
  }

  // Rows are 24 pixels apart. hover_ and pressed_ are kept for ShowStates.
  void BuildButtons(QWidget* panel) {
    Note(panel, QStringLiteral("normal"), 10, 30);
    Button(panel, QStringLiteral("btnNormal"), 120, 28)->SetCaption(QStringLiteral("Normal"));
    Note(panel, QStringLiteral("hover"), 10, 54);
    hover_ = Button(panel, QStringLiteral("btnHover"), 120, 52);
    hover_->SetCaption(QStringLiteral("Hover"));
    Note(panel, QStringLiteral("pressed"), 10, 78);
    pressed_ = Button(panel, QStringLiteral("btnPressed"), 120, 76);
    pressed_->SetCaption(QStringLiteral("Pressed"));
    Note(panel, QStringLiteral("bold, centred"), 10, 102);
    auto* bold = Button(panel, QStringLiteral("btnBold"), 120, 100, /*bold=*/true);
    bold->SetCaption(QStringLiteral("Start"));
    bold->SetAlignment(TAlignment::taCenter);
    Note(panel, QStringLiteral("right, disabled"), 10, 126);
    auto* disabled = Button(panel, QStringLiteral("btnDisabled"), 120, 124);
    disabled->SetCaption(QStringLiteral("Disabled"));
    disabled->SetAlignment(TAlignment::taRightJustify);
    disabled->SetEnabled(false);
    Note(panel, QStringLiteral("default colours"), 10, 150);
    // This button is built directly rather than through Button, so ApplyProgramLook never runs and
    // it keeps the control's own default colours.
    auto* plain = new TFlatButton(panel, QStringLiteral("btnDefault"));
    plain->move(120, 148);
    default_hover_ = new TFlatButton(panel, QStringLiteral("btnDefaultHover"));
    default_hover_->move(230, 148);
    default_hover_->SetBorderWidth(2);
    Note(panel, QStringLiteral("normal; hover with 2 rings"), 120, 172);
  }

  // With `options` set, the box takes the options dialog's images, panel fill and accent text.
  // Without it, only the background changes, to the panel fill. AllowGrayed is turned on before
  // the state is set, so a later click can also reach grayed. The 150 x 17 size is wider than the
  // default 97 so that the longer captions fit.
  TGlyphCheckBox* Box(QWidget* panel, const QString& caption, TCheckBoxState state, int x,
                      int y, bool options) {
    auto* box = new TGlyphCheckBox(panel);
    if (options) box->ApplyProgramLook();
    else box->SetColor(ToQColor(kPanelFill));
    box->SetCaption(caption);
    box->SetAllowGrayed(true);
    box->SetState(state);
    box->resize(150, 17);
    box->move(x, y);
    return box;
  }

  // The two columns sit at x 10 and x 180, with rows 20 pixels apart. Each box grabs Alt plus its
  // "&" letter in this window, and the letters all differ: D&isabled uses i, since D already
  // belongs to the left column's &Disabled.
  void BuildCheckBoxes(QWidget* panel) {
    Note(panel, QStringLiteral("default images"), 10, 26);
    Box(panel, QStringLiteral("&Unchecked"), TCheckBoxState::cbUnchecked, 10, 42, false);
    Box(panel, QStringLiteral("&Checked"), TCheckBoxState::cbChecked, 10, 62, false);
    Box(panel, QStringLiteral("&Grayed"), TCheckBoxState::cbGrayed, 10, 82, false);
    Box(panel, QStringLiteral("&Disabled"), TCheckBoxState::cbChecked, 10, 102, false)
        ->setEnabled(false);
    auto* left = Box(panel, QStringLiteral("&Left aligned"), TCheckBoxState::cbChecked, 10,
                     122, false);
    // Left alignment puts the caption on the left and the image on the right.
    left->SetAlignment(TAlignment::taLeftJustify);
    Note(panel, QStringLiteral("options dialog images"), 180, 26);
    Box(panel, QStringLiteral("&Backup"), TCheckBoxState::cbUnchecked, 180, 42, true);
    Box(panel, QStringLiteral("&Nokia classes"), TCheckBoxState::cbChecked, 180, 62, true);
    Box(panel, QStringLiteral("&Jad (grayed)"), TCheckBoxState::cbGrayed, 180, 82, true);
    focused_ = Box(panel, QStringLiteral("&Focused"), TCheckBoxState::cbChecked, 180, 102, true);
    Box(panel, QStringLiteral("D&isabled"), TCheckBoxState::cbUnchecked, 180, 122, true)
        ->setEnabled(false);
  }

  // Every gauge is 20 pixels high. The progress given falls within the default 0..100 range.
  TGradientGauge* Gauge(QWidget* panel, int x, int y, int w, int progress) {
    auto* gauge = new TGradientGauge(panel);
    gauge->setGeometry(x, y, w, 20);
    gauge->SetProgress(progress);
    return gauge;
  }

  // At widths of 100, progresses of 0, 50 and 100 fill 0, 50 and 100 pixels.
  void BuildGauges(QWidget* panel) {
    Note(panel, QStringLiteral("defaults at 0, 50 and 100 (sunken frame)"), 10, 26);
    Gauge(panel, 12, 44, 100, 0);
    Gauge(panel, 130, 44, 100, 50);
    Gauge(panel, 248, 44, 100, 100);
    Note(panel, QStringLiteral("400 wide, MaxValue 3, Progress 2"), 10, 72);
    // With MaxValue 3, Progress 2 fills 400 / 3 * 2 = 266.67 pixels, which rounds to 267.
    auto* wide = Gauge(panel, 12, 90, 400, 0);
    wide->SetMaxValue(3);
    wide->SetProgress(2);
    Note(panel, QStringLiteral("batch window look: file and whole batch"), 10, 118);
    // The text holds no directive, so it is shown unchanged over a fill of 400 / 100 * 35 = 140
    // pixels.
    auto* file = Gauge(panel, 12, 136, 400, 0);
    file->ApplyProgramLook();
    file->SetText(QStringLiteral("Файл"));
    file->SetProgress(35);
    auto* batch = Gauge(panel, 12, 162, 400, 0);
    batch->ApplyProgramLook();
    // Progress 3 of 8 gives 37.5 percent, which rounds half to even to 38. "%d" becomes 38, "%%"
    // becomes "%", and the fill is 400 / 8 * 3 = 150 pixels.
    batch->SetText(QStringLiteral("Пакет: %d%%"));
    batch->SetMaxValue(8);
    batch->SetProgress(3);
    Note(panel, QStringLiteral("solid, and a text that is no format (game %s.jar)"), 10, 188);
    auto* solid = Gauge(panel, 12, 206, 190, 60);
    solid->SetStyle(TGradientGaugeStyle::sSolid);
    auto* literal = Gauge(panel, 222, 206, 190, 60);
    // "%s" is not an integer directive, so FormatGaugeText returns the text unchanged rather than
    // reading a missing argument.
    literal->SetText(QStringLiteral("game %s.jar"));
  }

  // hovered_ is kept so that ShowLabelHover can send it an enter event.
  void BuildLinks(QWidget* panel) {
    Note(panel, QStringLiteral("default link (navy, red on hover)"), 10, 26);
    auto* link = new TLinkLabel(panel);
    link->move(10, 44);
    Note(panel, QStringLiteral("program colours, e-mail"), 10, 74);
    auto* mail = new TLinkLabel(panel);
    mail->SetLinkType(TURLType::lnMailto);
    mail->SetLink(QStringLiteral("someone@example.org"));
    // The label's visible text is set to the link itself.
    mail->setText(mail->Link());
    mail->SetFontColor(ToQColor(kLinkText));
    mail->SetFocusColor(ToQColor(kLinkText));
    mail->move(10, 92);
    Note(panel, QStringLiteral("hover label"), 10, 122);
    auto* hover = new THoverLabel(panel);
    hover->setText(QStringLiteral("Point at me"));
    hover->move(10, 140);
    Note(panel, QStringLiteral("hover label, under the mouse"), 10, 170);
    auto* hovered = new THoverLabel(panel);
    hovered->setText(QStringLiteral("Under the mouse"));
    hovered->move(10, 188);
    hovered_ = hovered;
  }

 public:
  // Separate from ShowStates. main calls the two in turn.
  void ShowLabelHover() { ShowHover(hovered_); }

 private:
  TFadeAnimator* fader_ = nullptr;
  TFlatButton* hover_ = nullptr;
  TFlatButton* pressed_ = nullptr;
  TFlatButton* default_hover_ = nullptr;
  TGlyphCheckBox* focused_ = nullptr;
  THoverLabel* hovered_ = nullptr;
};

}  // namespace
}  // namespace tallwick

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString screenshot;
  const QStringList args = app.arguments();
  // Only the first "--screenshot" counts, and the argument after it is the file name.
  const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
  if (at >= 0) {
    if (at + 1 >= args.size()) {
      std::fprintf(stderr, "tallwick-controls: --screenshot needs a file name\n");
      // Exit status 2 means the file name is missing, and no window has been created yet.
      return 2;
    }
    screenshot = args[at + 1];
  }

  // The window lives on main's stack, so it outlives app.exec() and the lambdas below can capture
  // it by reference.
  tallwick::Gallery gallery;
  gallery.show();
  gallery.activateWindow();
  // The 300 ms delay gives the shown window time to appear before the states are applied. Because
  // the gallery is the timer's context object, the call is dropped if the gallery is destroyed
  // first.
  QTimer::singleShot(300, &gallery, [&] {
    gallery.ShowStates();
    gallery.ShowLabelHover();
    // Without --screenshot the window stays open for a person to look at.
    if (screenshot.isEmpty()) return;
    // A second 300 ms wait lets the hover, press and focus repaints reach the screen before the
    // grab.
    QTimer::singleShot(300, &gallery, [&] {
      // Grabbing the window through the screen records what is actually displayed. Where that
      // gives a null pixmap, the widget's own rendering from grab() is used instead.
      QPixmap shot = gallery.screen()->grabWindow(gallery.winId());
      if (shot.isNull()) shot = gallery.grab();
      // save() picks the image format from the file's suffix. Exit status 1 means the write failed
      // and 0 means success, and app.exec() returns this status to main.
      if (!shot.save(screenshot)) {
        std::fprintf(stderr, "tallwick-controls: cannot write %s\n",
                     screenshot.toLocal8Bit().constData());
        QCoreApplication::exit(1);
        return;
      }
      QCoreApplication::exit(0);
    });
  });
  return app.exec();
}
