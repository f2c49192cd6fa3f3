/*
 * Translates mechanism names between the spelling users type and the value names of a protobuf
 * enum. The enum is looked up in the descriptor registry, so the accepted names and the list shown
 * in messages both follow the descriptor, with no table to keep in step here.
 */
#include "cli/pkg/public/mdb/kafka/internal/enum/enum.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::kafka::enumnames {

namespace {

constexpr char kPrefix[] = "SASL_MECHANISM_";

const google::protobuf::EnumDescriptor* Mechanisms() {
  return pkg::protoregistry::FindEnumTypeByName("zarvok.cloud.mdb.kafka.v1.SaslMechanism");
}

std::string ToEnumValueShape(const std::string& text) {
  std::string out = kPrefix;
  // The cast to unsigned char matters because std::toupper is undefined for negative values, which
  // a plain char may hold for non-ASCII input.
  for (char c : text) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string FromEnumValueShape(std::string name) {
  // sizeof counts the terminating NUL, hence the minus one.
  if (name.rfind(kPrefix, 0) == 0) name.erase(0, sizeof(kPrefix) - 1);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

}  // namespace

int FindSaslMechanism(const std::string& text) {
  const google::protobuf::EnumValueDescriptor* v = Mechanisms()->FindValueByName(ToEnumValueShape(text));
  return v == nullptr ? 0 : v->number();
}

std::string AllValidSaslMechanisms() {
  const google::protobuf::EnumDescriptor* e = Mechanisms();
  std::vector<std::string> names;
  for (int i = 0; i < e->value_count(); ++i) {
    if (e->value(i)->number() != 0) names.push_back(e->value(i)->name());
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += "`" + FromEnumValueShape(n) + "`";
  }
  return out;
}

}  // namespace cli::public_::mdb::kafka::enumnames
