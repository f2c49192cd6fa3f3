// Questions asked on a terminal: free text with or without a default, a
// choice from a numbered list, yes or no, and "press a key". Whether a run
// may ask at all is decided by the caller (Deps::Interactive).
//
//   interactive::Interactive in(deps.Stdin(), deps.Stdout());
//   ORU_ASSIGN_OR_RETURN(bool yes, in.InputYesOrNo("Are you sure? ", interactive::Default::kNo));
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/encoder/visible_text.h"
#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"

namespace cli::interactive {

// The answer of a yes-or-no question when the user just presses Enter.
enum class Default { kYes = 1, kNo = 2 };

// The shown form of a secret default: the first and last quarter of its
// bytes kept, stars between ("abcdefgh" gives "ab****gh").
std::string Mask(std::string_view value);

// Reads the input byte by byte, never ahead of the current line, so several
// askers (and other readers) can take turns on one stream; a line of more
// than 16 MiB is refused as it passes the bound. Everything it shows (the
// options often name the cloud's objects) is written through the writer that
// makes control characters visible. Not thread-safe.
class Interactive {
 public:
  // Both streams must outlive the object.
  Interactive(pkg::ioutil2::Reader& in, pkg::ioutil2::Writer& out) : in_(in), out_(out) {}

  // Writes the prompt and returns the next line without its line end. A read
  // failure (the end of the input included) is the user error "input read"
  // followed by the cause.
  fendral::errors::Result<std::string> InputString(std::string_view prompt);

  // Asks "<prompt>[<default>] " (the default masked when `hide_default`); a
  // blank answer gives the real default, any other is returned as typed.
  fendral::errors::Result<std::string> InputWithDefault(std::string_view prompt, const std::string& default_value,
                                                        bool hide_default);

  // Asks for a secret (a token): as InputString, or with a default as
  // InputWithDefault with the default masked. The answer is a secret of the
  // run (pkg::logutil::RegisterSecret) from its reading on, before any call.
  fendral::errors::Result<std::string> InputSecret(std::string_view prompt, const std::string& default_value);

  // Lists the options numbered from 1 under the title and returns the
  // zero-based index of the one chosen; asks again until the answer is valid.
  fendral::errors::Result<int> InputOption(std::string_view title, const std::vector<std::string>& options);

  // Writes the question followed by "[y/N] " or "[Y/n] " and asks until the
  // answer is yes, no or empty (the default).
  fendral::errors::Result<bool> InputYesOrNo(std::string_view question, Default default_answer);

  // Writes the prompt on its own line and waits for one byte of input.
  fendral::errors::Error AnyKey(std::string_view prompt);

  fendral::errors::Error Print(std::string_view text) { return out_.Write(text); }
  fendral::errors::Error Println(std::string_view text);
  template <class... Args>
  fendral::errors::Error Printf(fmt::format_string<Args...> format, Args&&... args) {
    return out_.Write(fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  // The next line without its trailing carriage returns and line feeds; the
  // end of the input before a line feed is an error.
  fendral::errors::Result<std::string> ReadLine();
  fendral::errors::Result<int> ReadChoice(int count);

  pkg::ioutil2::Reader& in_;
  encoder::VisibleWriter out_;
};

inline Interactive New(pkg::ioutil2::Reader& in, pkg::ioutil2::Writer& out) { return Interactive(in, out); }

}  // namespace cli::interactive
