// cluster reschedule-maintenance of every engine.
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/wrappers.h"
#include "cli/pkg/resourcecmd/write_cmds.h"

namespace cli::public_::mdb::engine {

std::shared_ptr<framework::BindRunner> RescheduleMaintenance(const Engine& engine,
                                                             const std::string& delayed_until_usage, bool future) {
  namespace rc = resourcecmd;
  return rc::InOrder(
             rc::Action(engine.cluster,
                        {.method = "RescheduleMaintenance",
                         .fields = {{.flag = "reschedule-type",
                                     .type = rc::ValueType::kEnum,
                                     .usage = "Type of the reschedule of currently planned maintenance operation."},
                                    {.flag = "delayed-until",
                                     .type = rc::ValueType::kTimestamp,
                                     .usage = delayed_until_usage,
                                     .future = future}},
                         .response = engine.cluster.resource}),
             {"id", "name", "async"});
}

}  // namespace cli::public_::mdb::engine
