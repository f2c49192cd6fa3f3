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

namespace {

// The fields that one command object's flags fill, asked of the object when
// the secrecy of one of them is first wanted; each flag's answer is kept.
class FilledFields {
 public:
  FilledFields(const std::shared_ptr<BindRunner>& runner, const FillsFields& object)
      : runner_(runner), object_(object) {}

  bool Secret(const std::string& flag) {
    // The object is the runner's own; the flags do not keep it alive.
    const std::shared_ptr<BindRunner> alive = runner_.lock();
    if (alive == nullptr) return false;
    std::lock_guard<std::mutex> lock(mu_);
    if (!fields_) fields_ = object_.FlagFields();
    auto [answer, added] = answers_.try_emplace(flag, false);
    if (added) {
      answer->second = std::any_of(fields_->begin(), fields_->end(), [&flag](const FlagField& f) {
        return f.flag == flag && FillsSecret(f.method, f.path);
      });
    }
    return answer->second;
  }

 private:
  std::weak_ptr<BindRunner> runner_;
  const FillsFields& object_;
  std::mutex mu_;
  std::optional<std::vector<FlagField>> fields_;
  std::map<std::string, bool, std::less<>> answers_;
};

}  // namespace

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
  auto filled = std::make_shared<FilledFields>(runner, *object);
  for (const pkg::cmdline::FlagPtr& flag : fs.Ordered()) {
    if (flag->secret) continue;
    if (flag->secret_when) {
      flag->secret_when = [filled, own = std::move(flag->secret_when)](const pkg::cmdline::Flag& self) {
        return own(self) || filled->Secret(self.name);
      };
    } else {
      flag->secret_when = [filled](const pkg::cmdline::Flag& self) { return filled->Secret(self.name); };
    }
  }
}

}  // namespace cli::framework
