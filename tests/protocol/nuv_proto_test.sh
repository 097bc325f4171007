#!/usr/bin/env bash
# nuv-proto reads every record kind from its fixture (tests/fixtures/protocol/KIND.json)
# and prints the expected line (KIND.out); the canonical JSON it prints reads back to the
# same line; errors and unknown kinds end with their exit codes. The same for a client
# message (message.json), and the list of commands. It lists the 74 outcome kinds and
# prints the sample of each in both forms as the golden files hold them
# (tests/fixtures/protocol/outcomes/TYPE.http.json and TYPE.ws.json; the protocol's tests
# compare every kind with its files).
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

# The commands, in their declared order.
commands=$("$probe" list-commands)
[ "$(printf '%s\n' "$commands" | wc -l)" = 117 ] || fail "list-commands does not list 117 commands"
[ "$(printf '%s\n' "$commands" | head -n 1)" = login ] || fail "list-commands does not begin with login"
[ "$(printf '%s\n' "$commands" | tail -n 1)" = event_build ] || fail "list-commands does not end with event_build"

# The outcome kinds, and the sample of each in both forms.
count=0
while read -r type; do
  count=$((count + 1))
  for form in http ws; do
    got=$("$probe" sample-outcome "$type" --form "$form") || fail "$type $form: exit code $?"
    [ "$got" = "$(cat "$fixtures/outcomes/$type.$form.json")" ] || fail "$type $form: got $got"
  done
done < <("$probe" list-outcomes)
[ "$count" = 74 ] || fail "list-outcomes lists $count kinds"

code=0
"$probe" sample-outcome no_such_kind --form ws 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "an unknown outcome kind exits with $code"
code=0
"$probe" sample-outcome done --form xml 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "an unknown form exits with $code"

exit $status
