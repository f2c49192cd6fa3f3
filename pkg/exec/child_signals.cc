/*
 * Sets signal dispositions for the whole process and for spawned programs; an ignored signal stays
 * ignored across exec.
 */
#include "pkg/exec/child_signals.h"

#include <signal.h>

namespace pkg::exec {

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void KeepChildStatuses() { ::signal(SIGCHLD, SIG_DFL); }

void SetChildSignals(posix_spawnattr_t* attr, std::initializer_list<int> others, short flags) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  for (int s : others) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(attr, &defaults);
  // The default set counts only with POSIX_SPAWN_SETSIGDEF, and this call replaces earlier flags,
  // so the caller's are merged in.
  posix_spawnattr_setflags(attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF));
}

void RestoreChildSignals() { ::signal(SIGXFSZ, SIG_DFL); }

}  // namespace pkg::exec
