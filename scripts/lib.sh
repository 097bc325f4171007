# Shared by the project's scripts: the Debian packages each needs, and their installation.

# The build and every test of scripts/test (mold links the programs, much faster than GNU
# ld). libmariadb3 carries the client's authentication
# plugins (caching_sha2_password, sha256_password) that a MySQL server may ask for; tzdata
# the time zones the local-time tests name; libboost-dev the web server's Beast and Asio;
# ffmpeg (with ffprobe) and curl the web server's media and route tests; nodejs and chromium
# the web client's checks and browser tests (npm comes with nodejs where nodejs is not
# Debian's own; nuv_install_npm adds Debian's otherwise).
NUV_TEST_PACKAGES=(
  g++ cmake ninja-build ccache mold pkg-config
  libicu-dev libfmt-dev libmariadb-dev libmariadb3 nlohmann-json3-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  mariadb-server mariadb-client tzdata
  ffmpeg curl
  nodejs chromium
)
# scripts/serve: the release build (configured like scripts/bench's, so libbenchmark-dev) and
# ffmpeg, with which the server reads and converts media files.
NUV_SERVE_PACKAGES=(
  g++ cmake ninja-build ccache mold pkg-config
  libicu-dev libfmt-dev libmariadb-dev libmariadb3 nlohmann-json3-dev libboost-dev libbenchmark-dev
  ffmpeg
)
# scripts/serve's demonstration station besides: its own MariaDB server, and the client that
# loads the schema.
NUV_STATION_PACKAGES=(mariadb-server mariadb-client)
# scripts/bench besides the build: wrk and nginx for the web server's media figures.
NUV_BENCH_PACKAGES=(wrk nginx-light)
# scripts/fuzz: clang with libFuzzer and its sanitizer runtimes.
NUV_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Installs the packages that are not installed yet, with one `apt-get update` and only when
# something is missing. Services that packages would start at installation are held back:
# the tests start their own servers.
nuv_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local policy=/usr/sbin/policy-rc.d made_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod +x "$policy"
    made_policy=1
  fi
  local status=0
  # The installation runs in a subshell whose EXIT trap takes the temporary policy away
  # again, also when the installation is interrupted: left behind, it would keep services
  # from starting on every later installation of the machine.
  (
    [ -n "$made_policy" ] && trap '$sudo rm -f "$policy"' EXIT
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  ) || status=$?
  return $status
}

# npm for the browser tests' packages, when the installed nodejs does not bring it.
nuv_install_npm() {
  command -v npm >/dev/null 2>&1 || nuv_install_packages npm
}

# The browser tests' packages (playwright-core, pinned by tests/web/package-lock.json) from
# the npm registry into tests/web/node_modules. Never a browser: the tests drive Debian's
# chromium.
nuv_install_browser_test_packages() {
  (cd "$(dirname "${BASH_SOURCE[0]}")/../tests/web" &&
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --loglevel=error >/dev/null)
}

# Starts a throw-away MariaDB server (tests/db/mariadb.sh) in a new temporary folder and
# exports its NUV_TEST_DB_* variables (arguments: a word for the folder's name, and "memory"
# to keep the server's files in memory). The server is stopped and the folder removed when the
# calling script exits, whatever the outcome: the script's EXIT trap is set here.
#
# In memory: the test suites create and drop a schema each, and on disk every table created
# waits for the disk to confirm it (the engine's sheet suite took 46 s on disk, 7 s in memory).
# The memory folder (/dev/shm) is used when it has 2 GiB free; the benchmarks keep the disk,
# as a station's server has it.
nuv_start_test_database() {
  nuv_db_script=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/db/mariadb.sh
  local parent=${TMPDIR:-/tmp}
  if [ "${2:-}" = memory ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
    [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 2097152 ]; then
    parent=/dev/shm
  fi
  nuv_db_dir=$(mktemp -d "$parent/nuv-$1-db.XXXXXX")
  trap nuv_stop_test_database EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  "$nuv_db_script" start "$nuv_db_dir/server" >"$nuv_db_dir/env"
  set -a
  # shellcheck disable=SC1091
  source "$nuv_db_dir/env"
  set +a
}

nuv_stop_test_database() {
  "$nuv_db_script" stop "$nuv_db_dir/server" || true
  rm -rf "$nuv_db_dir"
}
