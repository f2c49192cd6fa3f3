/*
 * Renders lists of messages as text tables and registers the encoders that do it. A registration
 * ends in a TableEncoder holding the list type and one getter per column; Encode calls the getters
 * for each message and hands the rows to a TableWriter. Field tables reach the same point later:
 * MustRegisterFieldTable stores a maker, and when the type is first asked for it resolves the
 * field names to descriptors, checks them with Fits and returns getters that read through CellOf.
 * Fits and CellOf must agree on what each FieldCell accepts.
 */
#include "cli/pkg/encoder/table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <google/protobuf/timestamp.pb.h>

#include "api/pkg/log/field.h"
#include "fendral/errors/wrapper.h"

namespace cli::encoder {

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

class TableEncoder : public Encoder {
 public:
  TableEncoder(std::string values_type, std::vector<CellPrinter> columns, std::vector<TableExtraParams> extra)
      : values_type_(std::move(values_type)), columns_(std::move(columns)), extra_(std::move(extra)) {}

  Result<std::string> Encode(const Value& value) override {
    // The getters may cast the row to a fixed message class without checking it, so a list of
    // another type has to be refused before any of them runs.
    if (value.type() != values_type_) {
      return fendral::errors::New("unexpected type", {api::log::String("expect", values_type_),
                                                      api::log::String("actual", value.type())});
    }
    TableWriter table;
    std::vector<std::string> header;
    std::vector<int> alignment;
    for (const auto& c : columns_) {
      header.push_back(c.header);
      alignment.push_back(c.column_alignment);
    }
    table.SetHeader(header);
    table.SetColumnAlignment(alignment);
    // Extra settings see a table that already has its header and alignment but no rows.
    for (const auto& apply : extra_) apply(table);
    // One row filled again for every message.
    table.Reserve(value.messages().size(), columns_.size());
    std::vector<std::string> row(columns_.size());
    for (const auto& message : value.messages()) {
      // Every cell is assigned anew for each message, so nothing of the previous row carries over.
      for (size_t i = 0; i < columns_.size(); ++i) row[i] = columns_[i].get(*message);
      table.AppendFrom(row);
    }
    return table.Render();
  }

 private:
  std::string values_type_;
  std::vector<CellPrinter> columns_;
  std::vector<TableExtraParams> extra_;
};

}  // namespace

namespace internal {

// Formats v with the shortest digits that read back to the same value, choosing fixed or exponent
// form by the decimal exponent. 250000 gives "2.5e+05", exponent 5, so it prints as "250000";
// 1234567 has exponent 6 and stays "1.234567e+06"; 0.0001 stays fixed and 0.00001 becomes "1e-05".
std::string FormatFloatV(double v, int bits) {
  // NaN and infinities leave first: their text has no exponent, and std::stoi below would throw on
  // it.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  const auto print = [&](std::chars_format f) {
    // A float is narrowed back before printing. The float 0.1 widened to double would otherwise
    // show as 0.10000000149011612.
    auto r = bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), f)
                        : std::to_chars(buf, buf + sizeof buf, v, f);
    return std::string(buf, r.ptr);
  };
  // The scientific form comes first because it is short for any value. Fixed form is asked for
  // only with exponents -4 to 5, which keeps it well within buf; 1e300 in fixed form would not
  // fit.
  std::string sci = print(std::chars_format::scientific);
  int exp = std::stoi(sci.substr(sci.find('e') + 1));
  if (exp >= -4 && exp < 6) return print(std::chars_format::fixed);
  // At least two exponent digits, as to_chars writes them.
  return sci;
}

}  // namespace internal

Error TextEncoderRegistry::RegisterTableEncoder(const google::protobuf::Descriptor* row,
                                                std::vector<CellPrinter> columns,
                                                std::vector<TableExtraParams> extra) {
  if (columns.empty()) return fendral::errors::New("no row printers passed");
  for (size_t i = 0; i < columns.size(); ++i) {
    // An empty std::function would throw only when a row is printed, so it is refused at
    // registration. The reported index counts from 0.
    if (!columns[i].get) {
      return fendral::errors::New("invalid getter type: expect func accepting struct pointer and returning one argument",
                                  {api::log::Int("row num", static_cast<int64_t>(i))});
    }
  }
  // One name serves as registry key and as the type Encode compares with, so a value found under
  // the key passes that check.
  const std::string type = ListTypeName(row);
  return RegisterEncoder(type, std::make_shared<TableEncoder>(type, std::move(columns), std::move(extra)));
}

void MustRegisterTableEncoder(const google::protobuf::Descriptor* row, std::vector<CellPrinter> columns,
                              std::source_location where) {
  // The list type name is the key here and in the lazy variant, so both share one record of
  // places.
  if (!internal::FirstRegistrationAt(ListTypeName(row), where)) return;
  if (Error err = GlobalTextEncoderRegistry().RegisterTableEncoder(row, std::move(columns))) {
    AbortStartup(fendral::errors::WithMessage(err, "table encoder register failed"));
  }
}

// Only the name is checked at this point. An empty column list or a missing getter comes to light
// when the table is made, and aborts then.
void MustRegisterLazyTableEncoder(const std::string& row_full_name, TextEncoderRegistry::TableMaker make,
                                  std::source_location where) {
  if (!internal::FirstRegistrationAt("[]*" + row_full_name, where)) return;
  if (Error err = GlobalTextEncoderRegistry().RegisterLazyTableEncoder(row_full_name, std::move(make))) {
    AbortStartup(fendral::errors::WithMessage(err, "table encoder register failed"));
  }
}

namespace {

// The text of a singular scalar field, as a table getter returning it would show.
std::string FieldText(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* f) {
  using FD = google::protobuf::FieldDescriptor;
  const auto* r = m.GetReflection();
  switch (f->cpp_type()) {
    case FD::CPPTYPE_STRING: return r->GetString(m, f);
    case FD::CPPTYPE_BOOL: return r->GetBool(m, f) ? "true" : "false";
    case FD::CPPTYPE_INT32: return std::to_string(r->GetInt32(m, f));
    case FD::CPPTYPE_INT64: return std::to_string(r->GetInt64(m, f));
    case FD::CPPTYPE_UINT32: return std::to_string(r->GetUInt32(m, f));
    case FD::CPPTYPE_UINT64: return std::to_string(r->GetUInt64(m, f));
    case FD::CPPTYPE_FLOAT: return internal::FormatFloatV(r->GetFloat(m, f), 32);
    case FD::CPPTYPE_DOUBLE: return internal::FormatFloatV(r->GetDouble(m, f), 64);
    case FD::CPPTYPE_ENUM: {
      // The number is read rather than the value descriptor, so a number the enum does not define
      // still shows, as in "7".
      const int n = r->GetEnumValue(m, f);
      const auto* v = f->enum_type()->FindValueByNumber(n);
      return v ? v->name() : std::to_string(n);
    }
    case FD::CPPTYPE_MESSAGE: break;
  }
  return "";
}

// The first field of a message element as text.
std::string ElementText(const google::protobuf::Message& m, int index) {
  // The index counts fields in declaration order, not by field number, so reordering the fields of
  // an element message changes the cell.
  const google::protobuf::FieldDescriptor* f = m.GetDescriptor()->field(index);
  return FieldText(m, f);
}

std::string CellOf(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* f, FieldCell cell) {
  const auto* r = m.GetReflection();
  switch (cell) {
    case FieldCell::kText:
      return FieldText(m, f);
    case FieldCell::kTimestamp: {
      // An unset timestamp gives a blank cell instead of the text of a zero time.
      if (!r->HasField(m, f)) return "";
      google::protobuf::Timestamp ts;
      // Copied through its serialized bytes, so the field's message need not be an instance of the
      // generated Timestamp class.
      ts.ParseFromString(r->GetMessage(m, f).SerializeAsString());
      return PrintTimestamp(ts);
    }
    case FieldCell::kSize:
      return PrintHumanReadableSize(r->GetInt64(m, f));
    case FieldCell::kList:
    case FieldCell::kPairs: {
      std::string out;
      // Elements (a, 1) and (b, 2) give "a, b" as kList and "a:1, b:2" as kPairs; no elements give
      // "". Only kList meets strings here, as Fits demands messages for kPairs.
      for (int i = 0; i < r->FieldSize(m, f); ++i) {
        if (i) out += ", ";
        if (f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_STRING) {
          out += r->GetRepeatedString(m, f, i);
          continue;
        }
        const google::protobuf::Message& item = r->GetRepeatedMessage(m, f, i);
        out += ElementText(item, 0);
        if (cell == FieldCell::kPairs) out += ":" + ElementText(item, 1);
      }
      return out;
    }
    case FieldCell::kBracketed: {
      std::string out = "[";
      for (int i = 0; i < r->FieldSize(m, f); ++i) {
        if (i) out += " ";
        out += r->GetRepeatedString(m, f, i);
      }
      return out + "]";
    }
  }
  return "";
}

// Decides whether CellOf can read f as cell. Reflection getters end the process on a field of the
// wrong type or label, so a mismatch has to be caught while the table is made. A new FieldCell
// needs a case here and in CellOf.
bool Fits(const google::protobuf::FieldDescriptor* f, FieldCell cell) {
  using FD = google::protobuf::FieldDescriptor;
  switch (cell) {
    case FieldCell::kText:
      return !f->is_repeated() && f->cpp_type() != FD::CPPTYPE_MESSAGE;
    case FieldCell::kTimestamp:
      // message_type() is null for a field that is not a message, hence the test before its name
      // is read.
      return !f->is_repeated() && f->message_type() != nullptr &&
             f->message_type()->full_name() == "google.protobuf.Timestamp";
    case FieldCell::kSize:
      return !f->is_repeated() && f->cpp_type() == FD::CPPTYPE_INT64;
    case FieldCell::kList:
      // Reflection presents a map as a repeated message field, so maps must be ruled out by name.
      return f->is_repeated() && !f->is_map() &&
             (f->cpp_type() == FD::CPPTYPE_STRING || f->message_type() != nullptr);
    case FieldCell::kPairs:
      // Two fields are required because CellOf reads the elements' fields 0 and 1.
      return f->is_repeated() && !f->is_map() && f->message_type() != nullptr &&
             f->message_type()->field_count() >= 2;
    case FieldCell::kBracketed:
      return f->is_repeated() && f->cpp_type() == FD::CPPTYPE_STRING;
  }
  return false;
}

}  // namespace

void MustRegisterFieldTable(const std::string& row_full_name, std::vector<FieldColumn> columns,
                            std::source_location where) {
  MustRegisterLazyTableEncoder(
      row_full_name,
      [row_full_name, columns] {
        const google::protobuf::Descriptor* row = pkg::protoregistry::FindMessageTypeByName(row_full_name);
        std::vector<CellPrinter> printers;
        for (const auto& c : columns) {
          // A dotted field is read through its messages, an unset one read as
          // its empty default.
          std::vector<const google::protobuf::FieldDescriptor*> via;
          const google::protobuf::Descriptor* at = row;
          std::string rest = c.field;
          // Each turn takes one name off the front. For "config.version" it puts config into via,
          // moves at to that field's message type and leaves rest as "version"; a name without a
          // dot skips the loop.
          for (size_t dot; at != nullptr && (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1)) {
            const google::protobuf::FieldDescriptor* m = at->FindFieldByName(rest.substr(0, dot));
            // An unknown, repeated or scalar field on the way sets at to null, which ends the
            // loop. The null that may then enter via is never read, since the check below aborts.
            at = m != nullptr && !m->is_repeated() ? m->message_type() : nullptr;
            via.push_back(m);
          }
          const google::protobuf::FieldDescriptor* f = at ? at->FindFieldByName(rest) : nullptr;
          if (f == nullptr || !Fits(f, c.cell)) {
            std::fprintf(stderr, "table of %s: no fitting field %s\n", row_full_name.c_str(), c.field.c_str());
            std::abort();
          }
          // The getter keeps descriptor pointers, and reflection accepts a field only on messages
          // of the descriptor it belongs to, so the rows must be built from the same row type
          // looked up above.
          printers.push_back({c.header, 0, [via, f, cell = c.cell](const google::protobuf::Message& m) {
                                const google::protobuf::Message* at = &m;
                                for (const auto* v : via) at = &at->GetReflection()->GetMessage(*at, v);
                                return CellOf(*at, f, cell);
                              }});
        }
        return std::make_pair(row, std::move(printers));
      },
      where);
}

}  // namespace cli::encoder
