#include "cli/pkg/cmdcommon/flag_file.h"

#include <string>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/request_loader.h"

namespace cli::cmdcommon {

std::string FlagFileName(const FlagFile& file) {
  std::string what = fmt::format("--{}", file.flag);
  if (!file.entry.empty()) what += fmt::format(" entry '{}'", file.entry);
  what += fmt::format(" file '{}'", file.path);
  return what;
}

fendral::errors::Error CheckFlagFileText(const FlagFile& file, std::string_view data) {
  return CheckFileText(FlagFileName(file), data, file.fills);
}

}  // namespace cli::cmdcommon
