/*
 * Joins errors into one flat list, dropping nulls and making a MultiError only when two or more
 * remain.
 */
#include "fendral/errors/multi.h"

#include <memory>

namespace fendral::errors {

namespace {

void Flatten(const Error& err, std::vector<Error>& out) {
  if (!err) return;
  if (auto* m = dynamic_cast<const MultiError*>(err.get())) {
    // Opens one level, which is enough for lists built by Append and Combine, as their members are
    // flattened already.
    for (const auto& e : m->errors()) out.push_back(e);
  } else {
    out.push_back(err);
  }
}

}  // namespace

std::string MultiError::Text() const {
  std::string out;
  for (size_t i = 0; i < errors_.size(); ++i) {
    if (i > 0) out += "; ";
    out += TextOf(errors_[i]);
  }
  return out;
}

Error Append(Error left, Error right) {
  // The other side comes back as the same object, so Is still finds it by identity.
  if (!left) return right;
  if (!right) return left;
  std::vector<Error> all;
  Flatten(left, all);
  Flatten(right, all);
  return std::make_shared<MultiError>(std::move(all));
}

Error Combine(const std::vector<Error>& errors) {
  std::vector<Error> all;
  for (const auto& e : errors) Flatten(e, all);
  if (all.empty()) return nullptr;
  if (all.size() == 1) return all[0];
  return std::make_shared<MultiError>(std::move(all));
}

}  // namespace fendral::errors
