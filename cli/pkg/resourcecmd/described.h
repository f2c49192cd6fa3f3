// What a command object calls and fills, for the self-check of the whole
// command tree: a command made by this package, or a hand-written one, is
// `Described` and lists its `MethodUse`s.
//
//   class ClusterCreateCmd : public framework::BindRunner, public Described {
//     std::vector<MethodUse> Uses() const override;
//   };
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/resourcecmd/field.h"

namespace cli::resourcecmd {

// What a command object built here calls and fills, for the self-check of
// the whole command tree.
struct MethodUse {
  std::string method;  // "package.Service.Method"
  // Paths set in the request; "deltas[].action" is a field of the one
  // element sent of a repeated message field.
  std::vector<std::string> request_fields;
  std::vector<std::string> reply_fields;                  // fields read from the reply
  std::vector<std::pair<std::string, std::string>> mask;  // flag -> mask path
  // The field-flag rows: request path -> the kind of value the row sets.
  std::vector<std::pair<std::string, ValueType>> typed_fields;
  // The request path of the message the mask applies to, when not the
  // request itself ("update_host_specs[]": one mask in every element).
  std::string mask_of;
  // The reply's repeated message field whose elements the command prints as
  // a list ("instances"); "." for the replies themselves, a list when several
  // objects are named. Empty: no list of this call's messages.
  std::string listed;
  // The full name of the messages the command prints as a list when several
  // objects are named, where they are not the call's reply (the responses of
  // its operations).
  std::string listed_type;
};

// A command object that reports its uses; the self-check proves each of them
// against the descriptor pool.
class Described {
 public:
  virtual ~Described() = default;
  virtual std::vector<MethodUse> Uses() const = 0;
};

}  // namespace cli::resourcecmd
