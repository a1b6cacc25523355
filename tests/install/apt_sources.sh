#!/usr/bin/env bash
# The install script gives apt Debian's source packages from the archive the
# machine's own sources name: its mirror and its release, in the deb822 form
# and the one-line form alike, never a second copy where the machine has
# them already. Each case is a folder of apt sources and the entry expected.
# Usage: apt_sources.sh
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check WHAT EXPECTED: the entry the script prints for the sources in $work/etc.
check() {
  local got
  got=$(KADRIX_APT_ETC="$work/etc" bash "$here/scripts/install-deps.sh" --print-sources 2>&1)
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1"
    echo "  expected: $(printf '%s' "$2" | tr '\n' '|')"
    echo "  got:      $(printf '%s' "$got" | tr '\n' '|')"
    failures=$((failures + 1))
  fi
}

# fresh: an empty apt folder.
fresh() {
  rm -rf "$work/etc"
  mkdir -p "$work/etc/sources.list.d"
}

key=/usr/share/keyrings/debian-archive-keyring.gpg
entry() {
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main' "$1" "$2"
  [ -z "${3:-}" ] || printf '\nSigned-By: %s' "$3"
}

fresh
cat >"$work/etc/sources.list.d/debian.sources" <<END
Types: deb
# the machine's mirror
URIs: http://mirror.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $key
END
check "a deb822 mirror" "$(entry http://mirror.invalid/debian bookworm $key)"

fresh
cat >"$work/etc/sources.list.d/debian.sources" <<END
Types: deb
URIs: http://security.invalid/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: http://mirror.invalid/debian
Suites: trixie-updates trixie
Components: main contrib
END
check "the release, not its security suite" "$(entry http://mirror.invalid/debian trixie)"

fresh
cat >"$work/etc/sources.list.d/debian.sources" <<END
Types: deb
URIs: http://old.invalid/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://mirror.invalid/debian
Suites: bookworm
Components: main
END
# What an earlier run wrote is no source of the address.
entry http://fixed.invalid/debian bookworm >"$work/etc/sources.list.d/kadrix-sources.sources"
check "a disabled entry and the script's own file are passed over" \
  "$(entry http://mirror.invalid/debian bookworm)"

fresh
cat >"$work/etc/sources.list" <<END
# a one-line list
deb [arch=amd64 signed-by=/etc/keys/debian.gpg] http://mirror.invalid/debian bookworm main non-free
END
check "a one-line entry with its key" "$(entry http://mirror.invalid/debian bookworm /etc/keys/debian.gpg)"

fresh
printf 'deb http://other.invalid/tools stable extras\ndeb http://mirror.invalid/debian bookworm main\n' \
  >"$work/etc/sources.list.d/mirror.list"
check "the first entry with main" "$(entry http://mirror.invalid/debian bookworm)"

fresh
printf 'deb http://mirror.invalid/debian bookworm main\ndeb-src http://mirror.invalid/debian bookworm main\n' \
  >"$work/etc/sources.list"
check "source packages the machine has already" ""

fresh
printf 'deb http://other.invalid/tools stable extras\n' >"$work/etc/sources.list"
check "no archive with main" ""

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
