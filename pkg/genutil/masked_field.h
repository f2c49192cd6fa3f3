// Field paths under a field mask, the violations that validators collect and
// the uniqueness check of list elements.
//
//   auto root = MaskedField::Root();
//   if (auto step = root->Field("operation_id")) violations.Add(step, "Field is required");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>

#include "fendral/errors/error.h"
#include "pkg/grpcstatus/status.h"

namespace pkg::genutil {

// A tree of field names. A missing or empty node stands for every field
// below it; a field is inside a non-empty node when the node holds its name
// with a present (possibly empty) node below.
class Mask {
 public:
  // The tree of dotted paths such as "config_spec.resources".
  static std::shared_ptr<const Mask> FromPaths(const std::vector<std::string>& paths);

  bool empty() const { return nodes_.empty(); }
  // Whether the mask holds a present node for `name`.
  bool Check(std::string_view name) const;
  // The node for `name`; null when there is none.
  std::shared_ptr<const Mask> Field(std::string_view name) const;

  // Adds (or returns) the present node for `name`.
  Mask& Add(std::string_view name);

 private:
  std::map<std::string, std::shared_ptr<Mask>, std::less<>> nodes_;
};

// One step of a field path. Steps are shared and immutable; a child keeps its
// parent alive.
class MaskedField : public std::enable_shared_from_this<MaskedField> {
 public:
  using Ptr = std::shared_ptr<const MaskedField>;

  // The root step: no parent, no name; `mask` limits what is checked (null:
  // everything).
  static Ptr Root(std::shared_ptr<const Mask> mask = nullptr);

  // The step below this one for the field `name`, carrying this step's mask
  // node for it; null (skip the field) when this step's mask is not empty
  // and holds no present node for `name`.
  Ptr Field(std::string_view name) const;
  // The step for a oneof, named after it and without a mask; null when this
  // step's mask is not empty and names none of the options.
  Ptr OneOf(std::string_view oneof_name, const std::vector<std::string>& option_names) const;
  // A copy of this step for one map entry or one list element, without a mask.
  Ptr Key(std::string key) const;
  Ptr Index(int64_t index) const;

  // The path text: "operation_id", "config_spec.resources", "host_specs[0]",
  // "labels[env]"; "" at the root.
  std::string String() const;
  void Write(std::string& out) const;
  bool IsRoot() const { return name_.empty(); }

  const std::shared_ptr<const Mask>& mask() const { return mask_; }
  const std::string& name() const { return name_; }

  // Use Root(), Field() and the others.
  MaskedField(Ptr parent, std::shared_ptr<const Mask> mask, std::string name, std::string key,
              std::optional<int64_t> index);

 private:
  Ptr parent_;
  std::shared_ptr<const Mask> mask_;
  std::string name_;
  std::string key_;
  std::optional<int64_t> index_;
};

// The violations found by a validator, in the order they were found.
class Violations {
 public:
  struct Detail {
    std::string message;
    MaskedField::Ptr field;
  };
  struct FieldViolation {
    std::string field;
    std::string description;
  };

  void Add(MaskedField::Ptr field, std::string message);
  // Every field is checked.
  bool Check(const MaskedField::Ptr&) const { return true; }
  const std::vector<Detail>& details() const { return details_; }
  bool empty() const { return details_.empty(); }
  std::vector<FieldViolation> Details() const;

  // No error when nothing was found (or for code OK); else a status error
  // whose text is the prefix, ":" and one line "path: message" per violation,
  // carrying a google.rpc.BadRequest detail with every violation.
  fendral::errors::Error Err(grpcstatus::Code code, std::string_view prefix) const;
  // Err with INVALID_ARGUMENT and "Validation error".
  fendral::errors::Error ValidationError() const;

 private:
  std::vector<Detail> details_;
};

// Whether the values of a list are pairwise distinct; messages compare by
// their serialised bytes.
class UniqueChecker {
 public:
  void Add(std::string_view value) { Remember(std::string(1, 's') + std::string(value)); }
  void Add(int64_t value);
  void Add(uint64_t value);
  void Add(double value);
  void Add(bool value) { Add(static_cast<int64_t>(value)); }
  void Add(const google::protobuf::Message& value);
  bool IsUnique() const { return unique_; }

 private:
  void Remember(std::string key);

  std::set<std::string> seen_;
  bool unique_ = true;
};

inline UniqueChecker NewUniqueChecker() { return UniqueChecker(); }

}  // namespace pkg::genutil
