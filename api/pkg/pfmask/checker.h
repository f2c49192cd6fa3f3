// Checks the paths of an update request's field mask against the request's
// schema: every path must name a field, and fields that are replaced as a
// whole (wrappers, Timestamp, Duration, TimeOfDay) cannot be reached into.
//
//   ORU_ASSIGN_OR_RETURN(auto checker, pfmask::NewUpdateMaskCheckerFactory(request));
//   ORU_RETURN_IF_ERROR(checker.ValidatePaths({"name", "labels"}));
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "fendral/errors/error.h"
#include "pkg/grpcstatus/status.h"

namespace api::pfmask {

class FieldPathViolation {
 public:
  virtual ~FieldPathViolation() = default;
  virtual std::string String() const = 0;
};

// "'a.b.c': there is no field 'b' in 'a'"
struct PathNotExistViolation : FieldPathViolation {
  std::string field_path;
  std::string valid_prefix;
  std::string invalid_segment;
  std::string String() const override;
};

// "'ttl.seconds': field can not be updated separate from 'ttl'"
struct PathCannotBeUpdatedSeparatelyFromParent : FieldPathViolation {
  std::string field_path;
  std::string parent_path;
  std::string String() const override;
};

using Violations = std::vector<std::shared_ptr<const FieldPathViolation>>;

// "Invalid update_mask: invalid path ...; invalid path ..."; it reads as the
// status INVALID_ARGUMENT with that text.
class InvalidUpdateMaskError : public fendral::errors::ErrorValue {
 public:
  explicit InvalidUpdateMaskError(Violations violations) : violations_(std::move(violations)) {}
  std::string Text() const override;
  bool HasStatusAccessor() const override { return true; }
  std::optional<pkg::grpcstatus::Status> GRPCStatus() const override;
  const Violations& violations() const { return violations_; }

 private:
  Violations violations_;
};

struct Options {
  // Full names of the message types whose fields are modified only as a whole.
  std::vector<std::string> as_one;
  bool v2_oneof_handling = false;
};
using Option = std::function<void(Options&)>;

// The wrappers, Timestamp, Duration and google.type.TimeOfDay; no v2 oneofs.
Options DefaultOptions();

class UpdateMaskCheckerFactory {
 public:
  // None, or an InvalidUpdateMaskError listing every faulty path in order.
  fendral::errors::Error ValidatePaths(const std::vector<std::string>& paths) const;

  const google::protobuf::Descriptor* request_descriptor() const { return req_desc_; }
  // The paths of the fields that are modified only as a whole, in the order
  // of a depth-first walk of the request's singular message fields (a type
  // already on the way is not entered again). It asks every such field for
  // its type, building the schema files that define them.
  std::vector<std::string> should_be_modified_as_a_whole() const;
  bool v2_oneof_handling() const { return v2_oneof_handling_; }

 private:
  friend fendral::errors::Result<UpdateMaskCheckerFactory> NewUpdateMaskCheckerFactory(
      const google::protobuf::Descriptor*, const std::vector<Option>&);

  std::shared_ptr<const FieldPathViolation> Validate(const std::string& path) const;
  std::shared_ptr<const FieldPathViolation> ValidateTree(const std::string& path) const;
  // The first of should_be_modified_as_a_whole() that the path lies below,
  // found along the path alone; "" when there is none.
  std::string WholeParentOf(const std::string& path) const;

  const google::protobuf::Descriptor* req_desc_ = nullptr;
  // The top-level fields that a mask may not name: the first one and update_mask.
  std::vector<std::string> removed_;
  std::vector<std::string> as_one_;  // Options::as_one
  bool v2_oneof_handling_ = false;
};

// Fails with "first request field is '...', but expect '.*_id' or 'id'" when
// the request's first field does not name the resource.
fendral::errors::Result<UpdateMaskCheckerFactory> NewUpdateMaskCheckerFactory(
    const google::protobuf::Descriptor* request, const std::vector<Option>& options = {});
inline fendral::errors::Result<UpdateMaskCheckerFactory> NewUpdateMaskCheckerFactory(
    const google::protobuf::Message& request, const std::vector<Option>& options = {}) {
  return NewUpdateMaskCheckerFactory(request.GetDescriptor(), options);
}

}  // namespace api::pfmask
