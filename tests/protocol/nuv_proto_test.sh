#!/usr/bin/env bash
# nuv-proto reads every record kind from its fixture (tests/fixtures/protocol/KIND.json)
# and prints the expected line (KIND.out); the canonical JSON it prints reads back to the
# same line; errors and unknown kinds end with their exit codes.
#   nuv_proto_test.sh NUV_PROTO FIXTURES_DIR
set -euo pipefail
probe=$1
fixtures=$2
status=0

fail() {
  echo "FAIL: $*" >&2
  status=1
}

while read -r kind; do
  if [ ! -f "$fixtures/$kind.json" ]; then
    fail "$kind has no fixture"
    continue
  fi
  got=$("$probe" read "$kind" <"$fixtures/$kind.json") || fail "$kind: exit code $?"
  [ "$got" = "$(cat "$fixtures/$kind.out")" ] || fail "$kind: got $got"
  canonical=${got#"ok $kind "}
  again=$(printf '%s' "$canonical" | "$probe" read "$kind") || fail "$kind: canonical form refused"
  [ "$again" = "$got" ] || fail "$kind: canonical form reads as $again"
done < <("$probe" records)

code=0
got=$(printf '{"column": 5}\n' | "$probe" read SortKey) || code=$?
[ "$code" = 1 ] || fail "a refused record exits with $code"
[ "$got" = "error invalid type: integer \`5\`, expected a string at line 1 column 13" ] || fail "refused: $got"

code=0
"$probe" read NoSuchRecord </dev/null 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "an unknown record kind exits with $code"

exit $status
