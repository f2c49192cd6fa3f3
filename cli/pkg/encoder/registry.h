// The registry of text encoders, keyed by the exact type name of a result
// (Value::type()). Command groups register their tables while their commands
// are built, by plain calls of the Must functions: a group built again in
// the same process registers nothing again.
//
//   // Lists of zarvok.cloud.x.Thing messages (the key is Value::type()):
//   encoder::MustRegisterTextEncoderFunc("[]*zarvok.cloud.x.Thing", PrintThings);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/encoder.h"
#include "cli/pkg/encoder/table_writer.h"

namespace cli::encoder {

// One table column: its header, its alignment code (0 automatic, 1 centred,
// 2 right, 3 left) and the cell text of a row message.
struct CellPrinter {
  std::string header;
  int column_alignment = 0;
  std::function<std::string(const google::protobuf::Message&)> get;
};

// An extra table setting, applied before the rows are added.
using TableExtraParams = std::function<void(TableWriter&)>;

class TextEncoderRegistry {
 public:
  // Fails with a user error when the type already has an encoder; the first
  // registration stays.
  fendral::errors::Error RegisterEncoder(const std::string& type, std::shared_ptr<Encoder> encoder);
  // The encoder of exactly that type, or null.
  std::shared_ptr<Encoder> Get(const std::string& type) const;
  // Registers the table of lists of `row` messages.
  fendral::errors::Error RegisterTableEncoder(const google::protobuf::Descriptor* row,
                                              std::vector<CellPrinter> columns,
                                              std::vector<TableExtraParams> extra = {});
  // Registers the table of lists of the message named `row_full_name` when
  // that type is first asked for: `make` then gives the row type and the
  // columns. Building the command tree so registers no schema.
  using TableMaker = std::function<std::pair<const google::protobuf::Descriptor*, std::vector<CellPrinter>>()>;
  fendral::errors::Error RegisterLazyTableEncoder(const std::string& row_full_name, TableMaker make);
  // Makes every lazily registered table now (for tests of the tables).
  void MakeAllLazyTables();

 private:
  std::shared_ptr<Encoder> MakeLazy(const std::string& type) const;

  mutable std::mutex mu_;
  mutable std::map<std::string, std::shared_ptr<Encoder>> type_to_encoder_;
  mutable std::map<std::string, TableMaker> lazy_tables_;
};

// The process's registry; it starts with the raw-bytes encoder ("[]uint8"),
// which returns the bytes unchanged.
TextEncoderRegistry& GlobalTextEncoderRegistry();

// Registers in the global registry under a type name, or under the type of a
// sample value (an empty list of the type is the usual sample).
fendral::errors::Error RegisterTextEncoder(const std::string& type, std::shared_ptr<Encoder> encoder);
fendral::errors::Error RegisterTextEncoder(const Value& sample, std::shared_ptr<Encoder> encoder);
// RegisterTextEncoder, aborting on failure. Every Must registration (these
// and the tables' of table.h) is made once per place in the source: made
// again from the same place, for the same type (a group whose commands are
// built a second time in one process), it does nothing; the same type
// registered from another place is a duplicate and aborts.
void MustRegisterTextEncoder(const std::string& type, std::shared_ptr<Encoder> encoder,
                             std::source_location where = std::source_location::current());
void MustRegisterTextEncoder(const Value& sample, std::shared_ptr<Encoder> encoder,
                             std::source_location where = std::source_location::current());
void MustRegisterTextEncoderFunc(const std::string& type, EncoderFunc::Fn fn,
                                 std::source_location where = std::source_location::current());
void MustRegisterTextEncoderFunc(const Value& sample, EncoderFunc::Fn fn,
                                 std::source_location where = std::source_location::current());

namespace internal {
// Whether `type` is registered from `where` for the first time in this
// process; the Must functions skip a registration that is not.
bool FirstRegistrationAt(const std::string& type, const std::source_location& where);
}  // namespace internal

// The text form of a reply that carries a document as the cloud sent it (a
// console's output, a file's contents): the bytes of its text field `field`
// exactly as received. The reply is named by its type, so registering it
// builds no schema. The framework writes such a result with WriteReceived.
//   encoder::MustRegisterReceivedDocument("*zarvok.cloud.x.GetFileResponse", "content");
class ReceivedDocumentEncoder : public Encoder {
 public:
  explicit ReceivedDocumentEncoder(std::string field) : field_(std::move(field)) {}
  fendral::errors::Result<std::string> Encode(const Value& value) override;

 private:
  std::string field_;
};
void MustRegisterReceivedDocument(const std::string& type, const std::string& field,
                                  std::source_location where = std::source_location::current());
// Whether the text form of `value` is such a document, or data marked
// received (Value::AsReceived).
bool IsReceivedDocument(const Value& value);

// Aborts start-up with the error's text.
[[noreturn]] void AbortStartup(const fendral::errors::Error& err);

}  // namespace cli::encoder
