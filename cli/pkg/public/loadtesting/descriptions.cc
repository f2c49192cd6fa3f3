#include "cli/pkg/public/loadtesting/loadtesting.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::loadtesting {

namespace {

using MakeByID = resolver::ResolverPtr (*)(std::string, sdk::sdkresolvers::ResolveOptionList);

// A kind named by id only; the by-id lookup is there for completeness, the
// group's commands use the ids as given.
resolver::Description* IDKind(const std::string& word, std::string id_usage, MakeByID by_id) {
  return new resolver::Description{
      .Args = resolver::SimpleArgNames(word),
      .IDDescription = std::move(id_usage),
      .GetByIDResolver = [by_id](std::string* out,
                                 const std::string& id) { return by_id(id, {sdk::sdkresolvers::Out(out)}); },
  };
}

}  // namespace

const resolver::Description& LoadtestingAgentDescription() {
  static const resolver::Description* const kDesc =
      IDKind("agent", "Load testing agent id.", resolver::LoadtestingAgentArgResolver);
  return *kDesc;
}

const resolver::Description& LoadtestingConfigDescription() {
  static const resolver::Description* const kDesc =
      IDKind("test-config", "Load testing config id.", resolver::LoadtestingConfigArgResolver);
  return *kDesc;
}

const resolver::Description& LoadtestingTestDescription() {
  static const resolver::Description* const kDesc =
      IDKind("test", "Load testing test id.", resolver::LoadtestingTestArgResolver);
  return *kDesc;
}

}  // namespace cli::public_::loadtesting
