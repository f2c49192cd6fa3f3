// Declaring the text table of a list of messages. Each column is a header, an
// optional alignment code and a getter from the row message; getters that do
// not return text get their default text form (enum value names, decimal
// integers, true/false).
//
//   encoder::MustRegisterTableEncoder<Folder>({
//       {"ID", &Folder::id},
//       {"NAME", [](const Folder& f) { return f.name(); }},
//       {"CREATED", AsTimestamp(&Folder::created_at)},
//       {"SIZE", kAlignRight, &Folder::size},
//   });
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <google/protobuf/generated_enum_reflection.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/registry.h"
#include "pkg/protoregistry/registry.h"

namespace cli::encoder {

namespace internal {
// A float in its default text form: shortest digits, exponent form below
// 1e-4 and from 1e6 on (1e+06). bits is 32 or 64.
std::string FormatFloatV(double v, int bits);
}  // namespace internal

// The default text form of a getter's result.
template <class R>
std::string CellText(const R& v) {
  if constexpr (std::is_convertible_v<const R&, std::string_view>) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<R, bool>) {
    return v ? "true" : "false";
  } else if constexpr (google::protobuf::is_proto_enum<R>::value) {
    const auto* value = google::protobuf::GetEnumDescriptor<R>()->FindValueByNumber(static_cast<int>(v));
    return value ? value->name() : std::to_string(static_cast<int>(v));
  } else if constexpr (std::is_integral_v<R>) {
    return std::to_string(v);
  } else if constexpr (std::is_floating_point_v<R>) {
    return internal::FormatFloatV(v, std::is_same_v<R, float> ? 32 : 64);
  } else {
    static_assert(std::is_convertible_v<const R&, std::string_view>, "cell getter result has no text form");
  }
}

// One column of a table of M rows.
template <class M>
class TableColumn {
 public:
  template <class F>
    requires std::invocable<const F&, const M&>
  TableColumn(std::string header, F get) : TableColumn(std::move(header), kAlignDefault, std::move(get)) {}

  template <class F>
    requires std::invocable<const F&, const M&>
  TableColumn(std::string header, int alignment, F get)
      : printer_{std::move(header), alignment, Wrap(std::move(get))} {}

  template <class R>
  TableColumn(std::string header, R (M::*get)() const)
      : TableColumn(std::move(header), kAlignDefault, std::mem_fn(get)) {}

  template <class R>
  TableColumn(std::string header, int alignment, R (M::*get)() const)
      : TableColumn(std::move(header), alignment, std::mem_fn(get)) {}

  const CellPrinter& printer() const { return printer_; }

 private:
  template <class F>
  static std::function<std::string(const google::protobuf::Message&)> Wrap(F get) {
    return [get = std::move(get)](const google::protobuf::Message& row) -> std::string {
      using R = std::decay_t<std::invoke_result_t<const F&, const M&>>;
      const M& typed = static_cast<const M&>(row);
      if constexpr (std::is_same_v<R, std::string>) {
        return std::invoke(get, typed);
      } else {
        return CellText<R>(std::invoke(get, typed));
      }
    };
  }

  CellPrinter printer_;
};

template <class M>
std::vector<CellPrinter> ToCellPrinters(const std::vector<TableColumn<M>>& columns) {
  std::vector<CellPrinter> out;
  out.reserve(columns.size());
  for (const auto& c : columns) out.push_back(c.printer());
  return out;
}

// Registers the table of lists of `row` messages in the global registry;
// aborts start-up with "table encoder register failed" on any error. Once per
// place in the source, as the Must functions of registry.h.
void MustRegisterTableEncoder(const google::protobuf::Descriptor* row, std::vector<CellPrinter> columns,
                              std::source_location where = std::source_location::current());
void MustRegisterLazyTableEncoder(const std::string& row_full_name, TextEncoderRegistry::TableMaker make,
                                  std::source_location where = std::source_location::current());

// The table of lists of M. The schema of M is registered only when such a
// list is printed as text, so groups register their tables while the
// command tree is built at no cost.
template <class M>
void MustRegisterTableEncoder(const std::vector<TableColumn<M>>& columns,
                              std::source_location where = std::source_location::current()) {
  const std::string name = pkg::protoregistry::FullNameOfClass(typeid(M));
  if (name.empty()) {
    MustRegisterTableEncoder(M::descriptor(), ToCellPrinters(columns), where);
    return;
  }
  MustRegisterLazyTableEncoder(
      name, [columns] { return std::make_pair(M::descriptor(), ToCellPrinters(columns)); }, where);
}

// How a field column shows its field.
enum class FieldCell {
  kText,       // a singular scalar in its default text form
  kTimestamp,  // a google.protobuf.Timestamp through PrintTimestamp
  kSize,       // a byte count through PrintHumanReadableSize
  kList,       // a repeated field joined by ", ": strings, or each message's first field
  kPairs,      // a repeated message field, each element "first:second", joined by ", "
  kBracketed,  // a repeated string field in the list's default form: "[a b]"
};

// A column read from a field of the row by reflection, in the default text
// forms (enum value names, decimal integers, true/false) unless `cell`
// says otherwise.
struct FieldColumn {
  std::string header;
  std::string field;  // dotted through singular messages: "config.version"
  FieldCell cell = FieldCell::kText;
};

// The table of lists of the message named `row_full_name`, made when first
// printed (a field the type lacks aborts then). Once per place in the
// source, as the Must functions of registry.h.
void MustRegisterFieldTable(const std::string& row_full_name, std::vector<FieldColumn> columns,
                            std::source_location where = std::source_location::current());

}  // namespace cli::encoder
