/*
 * Gives operations their text-table form: Register binds the Operation message to its columns, and
 * Status works out the one cell that no single field holds.
 */
#include "cli/pkg/public/internal/encoders/encoders.h"

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace cli::public_::internal::encoders {

namespace {

using ::zarvok::cloud::operation::Operation;

std::string Status(const Operation& op) {
  // The error is tested before done, so an operation with both set reads "ERROR: " plus its
  // message, not DONE.
  if (op.has_error()) return "ERROR: " + op.error().message();
  return op.done() ? "DONE" : "RUNNING";
}

}  // namespace

void Register() {
  encoder::MustRegisterTableEncoder<Operation>({
      {"ID", &Operation::id},
      {"CREATED AT", encoder::AsTimestamp(&Operation::created_at)},
      {"CREATED BY", &Operation::created_by},
      {"MODIFIED AT", encoder::AsTimestamp(&Operation::modified_at)},
      {"STATUS", Status},
      {"DESCRIPTION", &Operation::description},
  });
}

}  // namespace cli::public_::internal::encoders
