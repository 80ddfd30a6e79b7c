/*
 * Maps each link type to its scheme prefix, opens prefix plus link through the given opener,
 * raising TLinkOpenError on a non-zero code, and adds the closing full stop to error box texts.
 */
#include "controls/link_address.h"

namespace tallwick {

const char* LinkPrefix(TURLType type) {
  switch (type) {
    case TURLType::lnFile: return "file://";
    case TURLType::lnFtp: return "ftp://";
    case TURLType::lnGopher: return "gopher://";
    case TURLType::lnHttp: return "http://";
    case TURLType::lnHttps: return "https://";
    case TURLType::lnMailto: return "mailto:";
    case TURLType::lnNews: return "news:";
    case TURLType::lnTelnet: return "telnet:";
    case TURLType::lnWais: return "wais:";
  }
  // Reached only by a value outside the listed enumerators; the link then goes out with no prefix.
  return "";
}

void OpenLink(TAddressOpener& opener, TURLType type, const std::string& link) {
  const int code = opener.OpenAddress(LinkPrefix(type) + link);
  if (code == 0) return;
  throw TLinkOpenError("ShellExecute \"" + link + "\" Failed with Error: " +
                       std::to_string(code));
}

std::string ErrorBoxText(const std::string& message) {
  // The unsigned cast puts bytes above 127 after '.', so "Error: 31" becomes "Error: 31." while
  // "Done!" stays as it is; an empty message is returned unchanged.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace tallwick
