/*
 * Questions are written to out_ and answered from whole lines taken through ReadLine, which sets
 * the size bound and takes an unfinished last line as the end of input. InputSecret goes through
 * InputWithDefault or InputString, so a failed read gets its "input read" message in one place.
 * The numbered choice and the yes-or-no question loop on ReadLine until an answer fits; the first
 * wraps a read error as "read choice", the second passes it on bare. AnyKey bypasses lines and
 * takes one byte straight from in_.
 */
#include "cli/pkg/interactive/interactive.h"

#include <cstdint>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/named_file.h"
#include "pkg/logutil/hider.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"

namespace cli::interactive {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = cli::framework::clierrors;

// An answer may be a secret (a token): it is bounded as a password or key
// file is.
constexpr int64_t kAnswerLimit = pkg::fs::InputLimit(pkg::fs::InputKind::kKeyOrCertificate);

// An empty string counts as blank too, which is how a bare Enter picks the default.
bool IsBlank(std::string_view s) {
  for (unsigned char c : s) {
    // The ASCII white-space characters.
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')) return false;
  }
  return true;
}

}  // namespace

std::string Mask(std::string_view value) {
  size_t n = value.size();
  // Rounds down, so a value under four bytes becomes stars only; 9 bytes give q = 2, that is 2
  // kept, 5 stars, 2 kept.
  size_t q = n / 4;
  return std::string(value.substr(0, q)) + std::string(n - 2 * q, '*') + std::string(value.substr(n - q));
}

Result<std::string> Interactive::ReadLine() {
  ORU_ASSIGN_OR_RETURN(std::string line, pkg::ioutil2::ReadLine(in_, kAnswerLimit, pkg::ioutil2::kStdinName));
  // A line cut short by the end of the input is no answer.
  if (!line.ends_with('\n')) return fendral::errors::EndOfInput();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

Result<std::string> Interactive::InputString(std::string_view prompt) {
  ORU_RETURN_IF_ERROR(out_.Write(prompt));
  auto line = ReadLine();
  if (!line.ok()) return clierrors::WithMessage(line.error(), "input read");
  return line;
}

Result<std::string> Interactive::InputWithDefault(std::string_view prompt, const std::string& default_value,
                                                  bool hide_default) {
  std::string shown = hide_default ? Mask(default_value) : default_value;
  ORU_ASSIGN_OR_RETURN(std::string answer, InputString(std::string(prompt) + "[" + shown + "] "));
  // Returns default_value and not shown, so the stars of a masked default never reach the caller.
  if (IsBlank(answer)) return default_value;
  return answer;
}

Result<std::string> Interactive::InputSecret(std::string_view prompt, const std::string& default_value) {
  ORU_ASSIGN_OR_RETURN(std::string answer,
                       default_value.empty() ? InputString(prompt) : InputWithDefault(prompt, default_value, true));
  // An accepted default arrives here as the answer, so it is registered as well.
  pkg::logutil::RegisterSecret(answer);
  return answer;
}

Result<int> Interactive::InputOption(std::string_view title, const std::vector<std::string>& options) {
  // Without this check ReadChoice would ask for a value between 1 and 0 until the input ran out.
  if (options.empty()) return fendral::errors::Plain("InputOption: empty options list");
  if (Error err = out_.Write(std::string(title) + "\n")) return clierrors::WithMessage(err, "welcome print");
  for (size_t i = 0; i < options.size(); ++i) {
    if (Error err = out_.Write(fmt::format(" [{}] {}\n", i + 1, options[i]))) {
      return clierrors::WithMessage(err, "option print");
    }
  }
  auto choice = ReadChoice(static_cast<int>(options.size()));
  if (!choice.ok()) return clierrors::WithMessage(choice.error(), "read choice");
  return choice;
}

Result<int> Interactive::ReadChoice(int count) {
  ORU_RETURN_IF_ERROR(out_.Write("Please enter your numeric choice: "));
  while (true) {
    auto line = ReadLine();
    if (!line.ok()) return line.error();
    auto value = pkg::strutil::ParseInt(*line, 10, 64);
    // The range is checked on the 64-bit value, before the cast, so a huge number cannot wrap into
    // a valid choice. "2" gives index 1.
    if (value.ok() && *value >= 1 && *value <= count) return static_cast<int>(*value - 1);
    ORU_RETURN_IF_ERROR(out_.Write(fmt::format("Please enter a value between 1 and {}: ", count)));
  }
}

Result<bool> Interactive::InputYesOrNo(std::string_view question, Default default_answer) {
  ORU_RETURN_IF_ERROR(out_.Write(std::string(question) + (default_answer == Default::kNo ? "[y/N] " : "[Y/n] ")));
  while (true) {
    ORU_ASSIGN_OR_RETURN(std::string line, ReadLine());
    // Only an empty line takes the default; a single space is asked again.
    if (line.empty()) return default_answer != Default::kNo;
    std::string answer = pkg::strutil::ToLower(line);
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
    ORU_RETURN_IF_ERROR(out_.Write("Please enter 'yes' or 'no': "));
  }
}

Error Interactive::AnyKey(std::string_view prompt) {
  ORU_RETURN_IF_ERROR(out_.Write(std::string(prompt) + "\n"));
  char c = 0;
  while (true) {
    ORU_ASSIGN_OR_RETURN(size_t n, in_.Read(std::span<char>(&c, 1)));
    // A read of zero bytes without an error is no key yet, so the wait goes on.
    if (n > 0) return nullptr;
  }
}

Error Interactive::Println(std::string_view text) { return out_.Write(std::string(text) + "\n"); }

}  // namespace cli::interactive
