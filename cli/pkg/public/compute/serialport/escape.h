// The serial console's escape sequence: Enter, "~", "." ends the session.
// Each byte the user types goes through Feed, which says whether to send it.
//
//   EscapeFilter escape;
//   switch (escape.Feed(byte)) { case EscapeFilter::kSend: ...; case kHold: break; case kEnd: return; }
#pragma once

namespace cli::public_::compute::serialport {

class EscapeFilter {
 public:
  enum Action { kSend, kHold, kEnd };

  // Only a carriage return, which a raw terminal sends for Enter, starts a
  // line; a "~" at a line start is held and never sent; "." after a held
  // "~" ends the session.
  Action Feed(unsigned char byte) {
    if (byte == '\r') {
      line_start_ = true;
      return kSend;
    }
    if (byte == '~') {
      if (line_start_ && !tilde_) {
        tilde_ = true;
        return kHold;
      }
      return kSend;
    }
    if (byte == '.') return tilde_ ? kEnd : kSend;
    line_start_ = false;
    tilde_ = false;
    return kSend;
  }

 private:
  bool line_start_ = true;
  bool tilde_ = false;
};

}  // namespace cli::public_::compute::serialport
