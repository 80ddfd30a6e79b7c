#ifndef TALLWICK_CONTROLS_LINK_ADDRESS_H_
#define TALLWICK_CONTROLS_LINK_ADDRESS_H_

#include <stdexcept>
#include <string>

#include "controls/rgb.h"

namespace tallwick {

// Scheme put before a link label's address, in this order.
enum class TURLType {
  lnFile, lnFtp, lnGopher, lnHttp, lnHttps, lnMailto, lnNews, lnTelnet, lnWais
};

// "http://", "mailto:", ...
const char* LinkPrefix(TURLType type);

// The shell's side of a link: hands an address to the program that handles
// its scheme. The desktop implements it with Qt, tests with a recorder.
class TAddressOpener {
 public:
  virtual ~TAddressOpener() = default;
  // Returns 0 when the address was handed over, otherwise a non-zero error
  // code.
  virtual int OpenAddress(const std::string& address) = 0;
};

// Raised when an address cannot be opened; its text is what the user sees.
class TLinkOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the prefix of `type` followed by `link`, exactly as written (a link
// that carries its own scheme gets a second one). Throws TLinkOpenError
// "ShellExecute \"<link>\" Failed with Error: <code>" on a refusal.
void OpenLink(TAddressOpener& opener, TURLType type, const std::string& link);

// The text of the general error box: a full stop is appended when the last
// character sorts after "." (a letter or digit), not after "!" or ".".
std::string ErrorBoxText(const std::string& message);

// Which font colour a hover label shows: the hover colour while the mouse
// is over it, else the normal colour, which follows every font colour
// change except a change to the hover colour.
class THoverColors {
 public:
  explicit THoverColors(TRgb font, TRgb focus = {255, 0, 0})
      : focus_(focus), normal_(font) {}

  TRgb FocusColor() const { return focus_; }
  void SetFocusColor(TRgb color) { focus_ = color; }
  TRgb Normal() const { return normal_; }

  // The font colour became `color`.
  void FontChanged(TRgb color) {
    if (!(color == focus_)) normal_ = color;
  }

 private:
  TRgb focus_;
  TRgb normal_;
};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_LINK_ADDRESS_H_
