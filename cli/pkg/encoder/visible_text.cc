#include "cli/pkg/encoder/visible_text.h"

#include "pkg/protojson/utf8.h"

namespace cli::encoder {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the character at s[i] when it is printed as it is, or 0
// when it is escaped: ASCII printables, the kept line breaks and every valid
// UTF-8 sequence that is neither a C1 control nor a direction or zero-width
// control.
size_t KeptLength(std::string_view s, size_t i, bool document) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if ((b >= 0x20 && b < 0x7F) || b == '\n') return 1;
  if (document && (b == '\t' || (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))) return 1;
  if (b < 0x80) return 0;
  int size;
  const int32_t cp = pkg::protojson::DecodeCodePoint(s, i, &size);
  return cp < 0xA0 || pkg::protojson::IsBidiOrZeroWidth(cp) ? 0 : static_cast<size_t>(size);
}

size_t CleanPrefix(std::string_view s, bool document) {
  size_t i = 0;
  while (i < s.size()) {
    const size_t n = KeptLength(s, i, document);
    if (n == 0) break;
    i += n;
  }
  return i;
}

// The text from `from` on, escaped, appended to out.
void AppendVisible(std::string& out, std::string_view s, size_t from, bool document) {
  for (size_t i = from; i < s.size();) {
    if (const size_t n = KeptLength(s, i, document)) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    int size;
    const int32_t cp = pkg::protojson::DecodeCodePoint(s, i, &size);
    // DecodeCodePoint gives ASCII bytes as themselves and -1 for an invalid
    // byte: those are shown byte by byte, the rest by code point.
    if (cp >= 0x80) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
      i += size;
      continue;
    }
    const auto shown = static_cast<unsigned char>(s[i]);
    out += "\\x";
    out += kHex[shown >> 4];
    out += kHex[shown & 0xF];
    ++i;
  }
}

std::string Visible(std::string_view text, bool document) {
  const size_t clean = CleanPrefix(text, document);
  std::string out(text.substr(0, clean));
  if (clean < text.size()) AppendVisible(out, text, clean, document);
  return out;
}

}  // namespace

std::string VisibleText(std::string_view text) { return Visible(text, false); }

std::string VisibleDocument(std::string_view text) { return Visible(text, true); }

fendral::errors::Error VisibleWriter::Write(std::string_view data) {
  if (CleanPrefix(data, true) == data.size()) return out_->Write(data);
  return out_->Write(Visible(data, true));
}

fendral::errors::Error WriteReceived(pkg::ioutil2::Writer& out, std::string_view data,
                                     const std::optional<std::string>& logged) {
  if (out.Terminal()) {
    // Made visible here, and so passed on as past the controls: the writers
    // after it tell it from the tool's own text as on a pipe.
    const std::string shown = VisibleDocument(data);
    return logged ? pkg::ioutil2::WriteSecret(out, shown, *logged) : pkg::ioutil2::WriteControl(out, shown);
  }
  if (logged) return pkg::ioutil2::WriteSecret(out, data, *logged);
  // Past a stream that makes every text it is given visible.
  return pkg::ioutil2::WriteControl(out, data);
}

namespace {

// How many bytes at the end of `text` may begin a character or a CR LF pair
// that the next piece completes: a CR, or the lead of a UTF-8 sequence with
// fewer of its bytes than it announces.
size_t OpenTail(std::string_view text) {
  if (text.empty()) return 0;
  if (text.back() == '\r') return 1;
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto b = static_cast<unsigned char>(text[text.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

fendral::errors::Error ReceivedStream::Write(std::string_view piece) {
  if (!out_.Terminal()) return WriteReceived(out_, piece);
  held_.append(piece);
  const size_t open = OpenTail(held_);
  if (open == held_.size()) return nullptr;
  const std::string tail = held_.substr(held_.size() - open);
  held_.resize(held_.size() - open);
  fendral::errors::Error err = WriteReceived(out_, held_);
  held_ = tail;
  return err;
}

fendral::errors::Error ReceivedStream::Flush() {
  if (held_.empty()) return nullptr;
  fendral::errors::Error err = WriteReceived(out_, held_);
  held_.clear();
  return err;
}

void MakeVisible(std::string& text) {
  const size_t clean = CleanPrefix(text, false);
  if (clean == text.size()) return;
  std::string out = text.substr(0, clean);
  AppendVisible(out, text, clean, false);
  text = std::move(out);
}

}  // namespace cli::encoder
