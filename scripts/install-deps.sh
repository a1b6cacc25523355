#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing KADRIX need,
# where they are missing, and the npm packages of the browser tests.
#
#   bash scripts/install-deps.sh                   install what is missing
#   bash scripts/install-deps.sh --print-sources   only print the deb-src entry
#                                                  it would give apt
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libx11-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool sox clang libclang-rt-14-dev
  desktop-file-utils appstream shared-mime-info man-db groff-base imagemagick
  # the browser build, its tests, and the sources of the libraries it
  # compiles for the browser
  emscripten nodejs npm chromium dpkg-dev
  # the ranking server and its clients: HTTP (Boost.Beast), TLS, JSON, its
  # two stores, hashes and compression; its tests (Python) run a private
  # PostgreSQL, and make the certificates of the clients' HTTPS test with
  # openssl
  libboost-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev zlib1g-dev
  postgresql python3 openssl
)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The browser build compiles zlib and libpng from Debian's own source
# packages, so apt needs to know where the sources are: from the archive the
# machine's own apt sources name (its mirror, where it has one), for the
# release they name.
apt_etc=${KADRIX_APT_ETC:-/etc/apt}
source_list=$apt_etc/sources.list.d/kadrix-sources.sources

# Prints the deb-src stanza for the first "deb ... main" entry of the
# machine's sources (deb822 .sources files, then one-line .list files), or
# nothing when they have Debian's source packages already or name no archive.
source_stanza() {
  local files=()
  for f in "$apt_etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$source_list" ] && files+=("$f")
  done
  local lists=()
  for f in "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list; do
    [ -f "$f" ] && lists+=("$f")
  done
  awk '
    function has(list, word,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) if (w[i] == word) return 1
      return 0
    }
    # The release itself, not its security or updates suites.
    function release(list,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) {
        if (w[i] != "" && w[i] !~ /-(security|updates|backports)$/ && w[i] !~ /\/updates$/) return w[i]
      }
      return ""
    }
    function take(types, uri, suite, components, key) {
      if (!has(components, "main") || uri == "") return
      if (has(types, "deb-src")) found_src = 1
      if (has(types, "deb") && release(suite) != "" && chosen_uri == "") {
        chosen_uri = uri; chosen_suite = release(suite); chosen_key = key
      }
    }
    function end_stanza() {
      if (enabled != "no") take(types, uri, suites, components, key)
      types = uri = suites = components = key = enabled = ""
    }
    FNR == 1 { if (in822) end_stanza(); in822 = FILENAME ~ /\.sources$/ }
    in822 && /^[ \t]*$/ { end_stanza(); next }
    in822 && /^[ \t]*#/ { next }
    in822 && /^[A-Za-z-]+:/ {
      field = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") { split(value, u, /[ \t]+/); uri = u[1] }
      else if (field == "suites") suites = value
      else if (field == "components") components = value
      else if (field == "signed-by" && value ~ /^\//) key = value
      else if (field == "enabled") enabled = tolower(value)
      next
    }
    in822 { next }
    # One-line form: deb [options] URI SUITE COMPONENT...
    /^[ \t]*deb(-src)?[ \t]/ {
      line = $0
      sub(/#.*/, "", line)
      n = split(line, w, /[ \t]+/)
      i = 1; while (w[i] == "") i++
      type = w[i++]; key = ""
      if (w[i] ~ /^\[/) {
        while (i <= n) {
          if (w[i] ~ /signed-by=/) { key = w[i]; sub(/.*signed-by=/, "", key); sub(/\]$/, "", key) }
          if (w[i] ~ /\]$/) { i++; break }
          i++
        }
      }
      uri = w[i++]; suite = w[i++]; components = ""
      for (; i <= n; i++) components = components " " w[i]
      take(type, uri, suite, components, key)
    }
    END {
      if (in822) end_stanza()
      if (found_src || chosen_uri == "") exit
      print "Types: deb-src"
      print "URIs: " chosen_uri
      print "Suites: " chosen_suite
      print "Components: main"
      if (chosen_key != "") print "Signed-By: " chosen_key
    }
  ' "${files[@]}" "${lists[@]}" /dev/null
}

stanza=$(source_stanza)
if [ "${1:-}" = --print-sources ]; then
  [ -z "$stanza" ] || printf '%s\n' "$stanza"
  exit 0
fi
updated=0
if [ -n "$stanza" ] && [ "$(cat "$source_list" 2>/dev/null)" != "$stanza" ]; then
  echo "adding Debian's source packages to apt ($source_list)"
  printf '%s\n' "$stanza" | "${sudo_cmd[@]}" tee "$source_list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
  updated=1
elif [ -z "$stanza" ] && [ ! -f "$source_list" ]; then
  grep -rqs '^[^#]*deb-src' "$apt_etc"/sources.list "$apt_etc"/sources.list.d ||
    echo "install-deps: the machine's apt sources name no Debian archive with main;" \
      "the browser build cannot fetch Debian's source packages" >&2
fi

missing=()
for p in "${packages[@]}"; do
  # A Node.js package that brings npm with it stands for Debian's npm.
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  ((updated)) || "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# The browser tests' own packages, as the lock file has them.
if [ -f package-lock.json ] && ! npm ls --silent >/dev/null 2>&1; then
  echo "installing the browser tests' npm packages"
  npm ci --silent --no-audit --no-fund
fi
