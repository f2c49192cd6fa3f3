#include "cli/pkg/framework/flag_fields.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <google/protobuf/descriptor.h>

#include "pkg/logutil/hide_message.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"

namespace cli::framework {

struct FillsFields::Answers {
  std::vector<FlagField> fields;
  std::map<std::string, bool, std::less<>> by_flag;
};

bool FillsFields::FillsSecretField(const std::string& flag) const {
  static std::mutex* const mu = new std::mutex;
  std::lock_guard<std::mutex> lock(*mu);
  if (answers_ == nullptr) answers_ = std::make_shared<Answers>(Answers{.fields = FlagFields()});
  auto [answer, added] = answers_->by_flag.try_emplace(flag, false);
  if (added) {
    answer->second = std::any_of(answers_->fields.begin(), answers_->fields.end(), [&flag](const FlagField& f) {
      return f.flag == flag && FillsSecret(f.method, f.path);
    });
  }
  return answer->second;
}

bool FillsSecret(std::string_view method, std::string_view path) {
  const google::protobuf::MethodDescriptor* m = pkg::protoregistry::FindMethodByName(method);
  if (m == nullptr) return false;
  // An element of a repeated field is read through the field itself.
  std::string through(path);
  for (size_t at; (at = through.find("[]")) != std::string::npos;) through.erase(at, 2);
  return pkg::logutil::BindsSecret(pkg::protofield::FieldAt(m->input_type(), through));
}

void BindFlagsOf(const std::shared_ptr<BindRunner>& runner, pkg::cmdline::FlagSet& fs) {
  runner->BindFlags(fs);
  const auto* object = dynamic_cast<const FillsFields*>(runner.get());
  if (object == nullptr) return;
  for (const pkg::cmdline::FlagPtr& flag : fs.Ordered()) {
    if (flag->secret) continue;
    if (flag->secret_when) {
      flag->secret_when = [object, own = std::move(flag->secret_when)](const pkg::cmdline::Flag& self) {
        return own(self) || object->FillsSecretField(self.name);
      };
    } else {
      flag->secret_when = [object](const pkg::cmdline::Flag& self) { return object->FillsSecretField(self.name); };
    }
  }
}

}  // namespace cli::framework
