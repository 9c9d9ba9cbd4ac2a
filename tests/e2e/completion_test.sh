#!/bin/sh
# The bash completion the build makes: the values of --format and the
# options of query come from the tool's tables, so they complete to what
# the tool takes. Usage: completion_test.sh BUILD_DIR
set -eu
build=$1
completion=$build/packaging/completion/volantis-edition
tool=$build/volantis-edition
fail() { echo "completion_test: $*" >&2; exit 1; }
[ -f "$completion" ] || fail "$completion was not made"

# What the completion offers for the words given (the last one being typed).
offers() {
  bash -c '
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _volantis_edition
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" volantis-edition "$@" | sort
}

# Every format export takes, and those query takes, as its --format error lists them.
export_formats=$("$tool" export . --format xml 2>&1 | sed -n "s/.*unknown export format 'xml' (\(.*\))/\1/p" |
  sed 's/, / /g; s/ or / /' | tr ' ' '\n' | sort)
[ -n "$export_formats" ] || fail "the tool names no export formats"
[ "$(offers export DIR --format '')" = "$export_formats" ] ||
  fail "export --format completes to: $(offers export DIR --format '' | tr '\n' ' ')"
query_formats=$("$tool" query . --format words 2>&1 | sed -n 's/.*query writes \(.*\)$/\1/p' |
  sed 's/, / /g; s/ or / /' | tr ' ' '\n' | sort)
[ "$(offers query DIR --format '')" = "$query_formats" ] ||
  fail "query --format completes to: $(offers query DIR --format '' | tr '\n' ' ')"
# Each selector of query's help is an option the completion offers.
for option in $("$tool" --help | sed -n 's/^  \(--[a-z-]*\).*query:.*/\1/p'); do
  offers query DIR -- | grep -qx -- "$option" 2>/dev/null ||
    offers query DIR - | grep -qx -- "$option" || fail "query does not complete $option"
done
# A selector's value is the user's own: nothing is offered after it.
[ -z "$(offers query DIR --name '')" ] || fail "something is offered after --name"
echo "completion_test: ok"
