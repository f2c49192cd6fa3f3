// Runners around another command's runner: its list printed with a table of
// its own (OwnTable), its failures behind one first line (Failing), its flags
// in another order in the help (InOrder).
//
//   InOrder(Update(kind, {...}), {"id", "name", "async"})
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/framework/command.h"

namespace cli::resourcecmd {

// `inner` with its list printed as text by the table `make` gives (made
// when a run prints it) instead of the element type's own table; other
// formats print the plain messages. Reports `inner`'s uses.
std::shared_ptr<framework::BindRunner> OwnTable(std::shared_ptr<framework::BindRunner> inner,
                                                encoder::TextEncoderRegistry::TableMaker make);

// The command with every failure of its run behind one fixed first line, the
// cause's lines following (a group whose commands each name what failed:
// "unable to get specified registry"). A failed operation follows as the
// operation error's whole text, which ends in its id; a failure made with
// PassedOn is returned as it is, without the line.
std::shared_ptr<framework::BindRunner> Failing(std::shared_ptr<framework::BindRunner> runner, std::string message);

// A failure that Failing passes on bare: that of a step the command reports
// without its first line. Only for errors of a runner that Failing wraps.
fendral::errors::Error PassedOn(fendral::errors::Error err);

// `inner` with its flags in the order `order` gives, where a group puts a
// flag elsewhere than the command's builder binds it (--async right after
// the object, the object's flags last): the flags it names (without dashes)
// in that order, kOtherFlags standing for the flags it does not name, in
// the order `inner` binds them; without kOtherFlags those follow the named
// ones. It orders the help and completion only.
//   InOrder(Update(kind, {...}), {"id", "name", "async"})
//   InOrder(Update(kind, {...}), {kOtherFlags, "id", "name", "async"})
// A name that `inner` does not bind, or one named twice, aborts when the
// flags are bound (programming error).
inline constexpr char kOtherFlags[] = "...";
std::shared_ptr<framework::BindRunner> InOrder(std::shared_ptr<framework::BindRunner> inner,
                                               std::vector<std::string> order);

}  // namespace cli::resourcecmd
