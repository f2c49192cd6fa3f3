#include "cli/pkg/framework/flag_fields.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <google/protobuf/descriptor.h>

#include "pkg/logutil/hide_message.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"

namespace cli::framework {

struct FillsFields::Answers {
  std::vector<FlagField> fields;
  // Per flag: whether it fills a secret, whether it fills text, each once
  // asked.
  std::map<std::string, std::pair<std::optional<bool>, std::optional<bool>>, std::less<>> by_flag;
};

namespace {

namespace gp = google::protobuf;

// The field at `path` of `method`'s request; an element of a repeated field
// is read through the field itself.
const gp::FieldDescriptor* RequestField(std::string_view method, std::string_view path) {
  const gp::MethodDescriptor* m = pkg::protoregistry::FindMethodByName(method);
  if (m == nullptr) return nullptr;
  std::string through(path);
  for (size_t at; (at = through.find("[]")) != std::string::npos;) through.erase(at, 2);
  return pkg::protofield::FieldAt(m->input_type(), through);
}

bool TakesText(const gp::FieldDescriptor* f, int depth = 0) {
  if (f == nullptr || depth > 4) return false;
  if (f->type() == gp::FieldDescriptor::TYPE_STRING) return true;
  if (f->is_map()) return TakesText(f->message_type()->map_value(), depth + 1);
  if (f->type() != gp::FieldDescriptor::TYPE_MESSAGE || f->message_type()->field_count() == 0) return false;
  const gp::Descriptor* m = f->message_type();
  for (int i = 0; i < m->field_count(); ++i) {
    if (!TakesText(m->field(i), depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool FillsFields::Answer(const std::string& flag, bool secret) const {
  static std::mutex* const mu = new std::mutex;
  std::lock_guard<std::mutex> lock(*mu);
  if (answers_ == nullptr) answers_ = std::make_shared<Answers>(Answers{.fields = FlagFields()});
  std::optional<bool>& answer = secret ? answers_->by_flag[flag].first : answers_->by_flag[flag].second;
  if (!answer) {
    answer = false;
    for (const FlagField& f : answers_->fields) {
      if (f.flag != flag) continue;
      if (secret ? FillsSecret(f.method, f.path) : FillsText(f.method, f.path)) {
        answer = true;
        break;
      }
    }
  }
  return *answer;
}

bool FillsFields::FillsSecretField(const std::string& flag) const { return Answer(flag, /*secret=*/true); }

bool FillsFields::FillsTextField(const std::string& flag) const { return Answer(flag, /*secret=*/false); }

bool FillsSecret(std::string_view method, std::string_view path) {
  return pkg::logutil::BindsSecret(RequestField(method, path));
}

bool FillsText(std::string_view method, std::string_view path) { return TakesText(RequestField(method, path)); }

void BindFlagsOf(const std::shared_ptr<BindRunner>& runner, pkg::cmdline::FlagSet& fs) {
  runner->BindFlags(fs);
  const auto* object = dynamic_cast<const FillsFields*>(runner.get());
  if (object == nullptr) return;
  for (const pkg::cmdline::FlagPtr& flag : fs.Ordered()) {
    if (!flag->text_when) {
      flag->text_when = [object](const pkg::cmdline::Flag& self) { return object->FillsTextField(self.name); };
    }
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
