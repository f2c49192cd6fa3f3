// Runs the system ssh client as `compute ssh` does: standard input and error
// shared with this program, standard output relayed through a pipe, and a
// hook called once at the first byte ssh writes (by then ssh has read its
// key and certificate) or when this program is told to end.
//
//   ORU_RETURN_IF_ERROR(RunProcess(ctx, path, args, deps.Stdout(), cleanup));
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/ioutil2/writer.h"

namespace cli::public_::compute::ssh {

// Starts `path` with `args` (argv[0] is the path) and waits for it to end.
// While it runs, SIGINT and SIGQUIT are ignored here, as system(3) does, so
// that the child alone decides what they mean; SIGTERM and SIGHUP are passed
// on to the child and call `on_first_output` too. The context ending kills
// the child. Gives null for exit status 0, else "exit status N" or
// "ended by signal <name>"; a start failure is returned as it is.
//
// One run at a time per process: the signal dispositions are process-wide.
fendral::errors::Error RunProcess(const pkg::context::Context& ctx, const std::string& path,
                                  const std::vector<std::string>& args, pkg::ioutil2::Writer& out,
                                  const std::function<void()>& on_first_output);

}  // namespace cli::public_::compute::ssh
