// What the kms commands share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/kms/descriptions.h"

namespace cli::public_::kms {

// What a string flag of a crypto command is.
enum class DataRole {
  kString,   // its text goes into `field`
  kFile,     // the content of the file it names, if any, goes into `field`
  kInput,    // the file of the data sent in `field`; standard input without it
  kInform,   // the format of the input
  kOutput,   // the file the reply's `field` goes to; standard output without it
  kOutform,  // the format of the output
};

struct DataRow {
  DataRole role;
  std::string flag;
  std::string usage;
  std::string field;
  std::string required;  // the user error when the flag is empty, before anything else
};

// A crypto command over a key of `key`.
//   empty_error: the user error for empty input, checked on the bytes read
//     and, unless !empty_after_decode, on the decoded ones.
//   kept: the reply's fields printed when the output went to a file.
//   show_written: the output field, as written, is printed beside them.
//   secret: the output is plaintext, hidden from the trace log.
//   No output row: the reply is printed whole.
struct DataSpec {
  const resolver::Description* key = nullptr;
  std::string method;
  std::vector<DataRow> rows;
  std::string empty_error;
  bool empty_after_decode = true;
  std::vector<std::string> kept;
  bool show_written = false;
  bool secret = false;
};

std::shared_ptr<framework::BindRunner> Data(DataSpec spec);
std::shared_ptr<framework::BindRunner> GenerateDataKeyCommand();

}  // namespace cli::public_::kms
