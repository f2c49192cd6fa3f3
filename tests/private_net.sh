#!/bin/sh
# Runs a command in a private network namespace that has only its own
# loopback, with the instance metadata address 169.254.169.254 and the
# documentation address 192.0.2.10 added to it: every connection the command
# makes stays on this machine, a test may serve a fake metadata service
# there, and a server on 192.0.2.10 is one that the tool does not take for
# loopback (it goes through the user's proxy). Fails rather than run the command
# outside such a namespace.
#   tests/private_net.sh COMMAND [ARG...]
set -eu

if [ $# -eq 0 ]; then
  echo "usage: tests/private_net.sh COMMAND [ARG...]" >&2
  exit 2
fi

# The reason goes to standard output too when that is captured: test
# discovery shows only what the command printed there.
refuse() {
  msg="private_net.sh: $1; not running $2 outside a private network namespace"
  echo "$msg" >&2
  [ -t 1 ] || echo "$msg"
  exit 1
}

command -v unshare >/dev/null 2>&1 || refuse "unshare (util-linux) is missing" "$1"
command -v ip >/dev/null 2>&1 || refuse "ip (iproute2) is missing" "$1"

# Root makes the namespace directly; anyone else inside a user namespace.
if [ "$(id -u)" -eq 0 ]; then
  new_net="unshare --net"
else
  new_net="unshare --user --map-root-user --net"
fi
$new_net true 2>/dev/null || refuse "'$new_net' is not permitted here" "$1"

exec $new_net sh -c '
  if ! { ip link set lo up && ip addr add 169.254.169.254/32 dev lo && ip addr add 192.0.2.10/32 dev lo; }; then
    echo "private_net.sh: cannot set up the namespace loopback; not running $1" >&2
    exit 1
  fi
  exec "$@"' private_net.sh "$@"
