/*
 * Supplies the list access of the wrapping flag value and the function that makes one.
 */
#include "cli/pkg/flags/string_slice.h"

namespace cli::flags {

std::vector<std::string> StringSliceValue::GetSlice() const {
  // A wrapped value that is no SliceValue yields an empty list.
  if (auto* s = dynamic_cast<const pkg::cmdline::SliceValue*>(inner_.get())) return s->GetSlice();
  return {};
}

std::shared_ptr<pkg::cmdline::FlagValue> WrapStringSlice(std::shared_ptr<pkg::cmdline::FlagValue> inner) {
  return std::make_shared<StringSliceValue>(std::move(inner));
}

}  // namespace cli::flags
