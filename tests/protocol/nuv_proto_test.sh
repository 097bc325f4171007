#!/usr/bin/env bash
# nuv-proto reads every record kind from its fixture (tests/fixtures/protocol/KIND.json)
# and prints the expected line (KIND.out); the canonical JSON it prints reads back to the
# same line; errors and unknown kinds end with their exit codes. The same for a client
# message (message.json). It lists the commands once each, and the outcome kinds with the
# sample of each as the golden files hold it (tests/fixtures/protocol/outcomes/TYPE.http.json,
# and TYPE.ws.json where a kind has one; the protocol's tests compare every kind with its
# files, the WebSocket form of the others with its HTTP golden sorted).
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

# Client messages: one that reads, printed canonical and read back, and one refused.
got=$("$probe" read-message <"$fixtures/message.json") || fail "read-message: exit code $?"
[ "$got" = "$(cat "$fixtures/message.out")" ] || fail "read-message: got $got"
again=$(printf '%s' "${got#"ok ClientMessage "}" | "$probe" read-message) || fail "read-message: canonical form refused"
[ "$again" = "$got" ] || fail "read-message: canonical form reads as $again"
code=0
got=$(printf '[7]' | "$probe" read-message) || code=$?
[ "$code" = 1 ] || fail "a refused message exits with $code"
[ "$got" = "error invalid length 2, expected struct ClientMessage with 3 elements at line 1 column 3" ] ||
  fail "refused message: $got"

# The commands, each listed once; the first is one the message reader knows.
commands=$("$probe" list-commands)
[ -n "$commands" ] || fail "list-commands lists nothing"
[ -z "$(printf '%s\n' "$commands" | sort | uniq -d)" ] || fail "list-commands lists a command twice"
got=$(printf '{"request_id": 1, "command": {"cmd": "%s"}}' "$(printf '%s\n' "$commands" | tail -n 1)" |
  "$probe" read-message) || true
case "$got" in *"unknown variant"*) fail "the last command listed is unknown: $got" ;; esac

# The outcome kinds, each with its golden files, and each golden file's kind listed.
types=$("$probe" list-outcomes)
while read -r type; do
  [ -f "$fixtures/outcomes/$type.http.json" ] || fail "$type has no golden file"
  got=$("$probe" sample-outcome "$type" --form http) || fail "$type http: exit code $?"
  [ "$got" = "$(cat "$fixtures/outcomes/$type.http.json")" ] || fail "$type http: got $got"
  if [ -f "$fixtures/outcomes/$type.ws.json" ]; then
    got=$("$probe" sample-outcome "$type" --form ws) || fail "$type ws: exit code $?"
    [ "$got" = "$(cat "$fixtures/outcomes/$type.ws.json")" ] || fail "$type ws: got $got"
  fi
done <<<"$types"
for file in "$fixtures"/outcomes/*.json; do
  type=${file##*/}
  type=${type%%.*}
  # A here-string, not a pipe: grep -q leaves at its first match, and under pipefail the
  # writer it leaves behind would fail the check by SIGPIPE.
  grep -qx "$type" <<<"$types" || fail "$file: no kind $type"
done

code=0
"$probe" sample-outcome no_such_kind --form ws 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "an unknown outcome kind exits with $code"
code=0
"$probe" sample-outcome done --form xml 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "an unknown form exits with $code"

exit $status
