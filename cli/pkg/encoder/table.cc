#include "cli/pkg/encoder/table.h"

#include <charconv>
#include <cmath>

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
    for (const auto& apply : extra_) apply(table);
    for (const auto& message : value.messages()) {
      std::vector<std::string> row;
      row.reserve(columns_.size());
      for (const auto& c : columns_) row.push_back(c.get(*message));
      table.Append(row);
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

std::string FormatFloatV(double v, int bits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  const auto print = [&](std::chars_format f) {
    auto r = bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), f)
                        : std::to_chars(buf, buf + sizeof buf, v, f);
    return std::string(buf, r.ptr);
  };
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
    if (!columns[i].get) {
      return fendral::errors::New("invalid getter type: expect func accepting struct pointer and returning one argument",
                                  {api::log::Int("row num", static_cast<int64_t>(i))});
    }
  }
  const std::string type = ListTypeName(row);
  return RegisterEncoder(type, std::make_shared<TableEncoder>(type, std::move(columns), std::move(extra)));
}

void MustRegisterTableEncoder(const google::protobuf::Descriptor* row, std::vector<CellPrinter> columns) {
  if (Error err = GlobalTextEncoderRegistry().RegisterTableEncoder(row, std::move(columns))) {
    AbortStartup(fendral::errors::WithMessage(err, "table encoder register failed"));
  }
}

void MustRegisterLazyTableEncoder(const std::string& row_full_name, TextEncoderRegistry::TableMaker make) {
  if (Error err = GlobalTextEncoderRegistry().RegisterLazyTableEncoder(row_full_name, std::move(make))) {
    AbortStartup(fendral::errors::WithMessage(err, "table encoder register failed"));
  }
}

}  // namespace cli::encoder
