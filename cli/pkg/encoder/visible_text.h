// Text from the server made safe to print on a terminal: every control
// character is written as a visible escape, so no value can move the cursor,
// set the window title, clear the screen or reorder and hide what is shown.
//
//   row.push_back(encoder::VisibleText(folder.description()));
//   return encoder::VisibleDocument(reply.contents());
//
// The escapes: a C0 control, DEL or a byte that is not part of valid UTF-8
// as "\x" and two lower-case hex digits of the byte ("\x1b", "\x7f",
// "\xff"); a C1 control (U+0080 to U+009F) and each character that steers
// the direction of the text or hides a break in it (U+061C, U+200B, U+200E,
// U+200F, U+202A to U+202E, U+2060, U+2066 to U+2069, U+FEFF; see
// pkg::protojson::IsBidiOrZeroWidth) as "\u" and four hex digits ("\u009b",
// "\u202e"). Everything else, backslashes included, stays as it is.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/ioutil2/writer.h"

namespace cli::encoder {

// Keeps line feeds only: for table cells and one-line fields.
std::string VisibleText(std::string_view text);
void MakeVisible(std::string& text);

// Keeps line feeds, tabs and CR LF pairs: for whole documents the server
// returns (a file's contents, a console's output), which a user may save.
std::string VisibleDocument(std::string_view text);

// A terminal stream on which every text is written as VisibleDocument
// makes it; the tool's own controls pass through WriteControl unchanged.
class VisibleWriter : public pkg::ioutil2::Writer, public pkg::ioutil2::ControlWriter {
 public:
  explicit VisibleWriter(std::shared_ptr<pkg::ioutil2::Writer> out) : out_(std::move(out)) {}
  // Over a stream it does not own, which must outlive it.
  explicit VisibleWriter(pkg::ioutil2::Writer& out) : out_(std::shared_ptr<pkg::ioutil2::Writer>(), &out) {}
  fendral::errors::Error Write(std::string_view data) override;
  fendral::errors::Error Sync() override { return out_->Sync(); }
  fendral::errors::Error WriteControl(std::string_view controls) override { return out_->Write(controls); }
  bool Terminal() const override { return out_->Terminal(); }

 private:
  std::shared_ptr<pkg::ioutil2::Writer> out_;
};

// Writes data exactly as the cloud sent it (a job's output, a console's
// output, a file's contents): to a file or a pipe unchanged, byte for byte;
// to a terminal as VisibleDocument makes it, so that it cannot drive the
// terminal. With `logged`, every copy kept elsewhere (the trace log) gets
// that instead (pkg::ioutil2::WriteSecret); a stream that makes every text
// visible (standard error) then shows the data so too.
fendral::errors::Error WriteReceived(pkg::ioutil2::Writer& out, std::string_view data,
                                     const std::optional<std::string>& logged = std::nullopt);

// Writes a text that arrives in pieces (a reply's body as it is read, a
// job's output page by page) as WriteReceived writes it whole: on a
// terminal, a character or a CR LF pair that a piece boundary cuts is held
// until the next piece completes it; Flush writes what is held at the end
// (and the stream's end writes what a return before it left, its error
// dropped). Elsewhere every piece goes out at once, unchanged.
//
//   encoder::ReceivedStream log(deps.Stdout());
//   for (...) ORU_RETURN_IF_ERROR(log.Write(page.content()));
//   ORU_RETURN_IF_ERROR(log.Flush());
class ReceivedStream {
 public:
  explicit ReceivedStream(pkg::ioutil2::Writer& out) : out_(out) {}
  ReceivedStream(const ReceivedStream&) = delete;
  ReceivedStream& operator=(const ReceivedStream&) = delete;
  ~ReceivedStream() { (void)Flush(); }
  fendral::errors::Error Write(std::string_view piece);
  fendral::errors::Error Flush();

 private:
  pkg::ioutil2::Writer& out_;
  std::string held_;
};

}  // namespace cli::encoder
