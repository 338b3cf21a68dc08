#!/usr/bin/env bash
# The man page, the bash completion, the README and docs/cli.md against the program they
# describe: the page renders without a warning, every command and option that psconv's own
# help names is in the page and the completion (and every command in the not-a-command line
# and in docs/cli.md), every format and block order it names is in each place that lists
# them; the completion offers what each position takes.
#   docs_test.sh PSCONV MAN_PAGE COMPLETION README CLI_MD DEMO_IMAGE
set -uo pipefail
export LC_ALL=C.UTF-8  # man and groff warn in a locale that is not installed
psconv=$1
man_page=$2
completion=$3
readme=$4
cli_md=$5
demo_image=$6
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# --- The man page renders cleanly -------------------------------------------------------
warnings=$(groff -ww -man -z "$man_page" 2>&1)
[ -z "$warnings" ] || fail "groff -ww warns about $man_page: $warnings"
rendered=$(MANWIDTH=100 man --warnings -l "$man_page" 2>"${TMPDIR:-/tmp}/man-warnings.$$")
warnings=$(cat "${TMPDIR:-/tmp}/man-warnings.$$")
rm -f "${TMPDIR:-/tmp}/man-warnings.$$"
[ -z "$warnings" ] || fail "man -l warns about $man_page: $warnings"
for section in NAME SYNOPSIS DESCRIPTION "THE MENU" COMMANDS OPTIONS "EXIT STATUS" FILES \
    EXAMPLES DIAGNOSTICS COPYRIGHT; do
    grep -q "^$section\$" <<<"$rendered" || fail "the man page has no section $section"
done
version=$("$psconv" --version | sed -n 1p)
grep -q "${version}" <<<"$rendered" || fail "the man page does not name $version"
# The holder and the licence, as --version names them.
holder=$("$psconv" --version | sed -n 's/^Copyright (c) //p')
licence=$("$psconv" --version | sed -n 's/^Licence: \([^,]*\),.*/\1/p')
[ -n "$holder" ] && [ -n "$licence" ] || fail "psconv --version names no copyright or licence"
grep -qF "Copyright \\(co $holder." "$man_page" || fail "the man page does not name $holder"
grep -qF "under the $licence licence" "$man_page" ||
    fail "the man page does not name the $licence licence"

# --- What the program's help names ------------------------------------------------------
# The options that a help text names: words beginning with - after a blank, [ or comma
# (but those of fusermount3, which unmounts psconv mount's directory).
options_in() {
    sed -E 's/fusermount3 -[a-z]+//g' | grep -oE '(^|[][ ,|])--?[a-zA-Z][a-zA-Z-]*' | sed 's/^[][ ,|]*//' | sort -u
}
# The values that a line "  --OPTION ...: a (the default ...), b, c" and the lines below
# it list: the words after the colon, parenthesised remarks dropped.
values_of() {
    awk -v option="$1" '
        $1 == option { listing = 1; sub(/^[^:]*:/, ""); print; next }
        listing && /^ +[^ -]/ { print; next }
        { listing = 0 }' | sed 's/([^)]*)//g' | tr ', ' '\n\n' | grep -v '^$' | sort -u
}
overview=$("$psconv" help)
# The names in the first column of a list of the overview (after a line ending in its title).
listed_in_overview() {
    awk -v title="$1" 'index($0, title) && $0 ~ title "$" { on = 1; next }
        on && /^$/ { exit } on && /^  [a-z]/ { print $1 }' <<<"$overview"
}
commands=$(listed_in_overview "Commands:")
orders=$(listed_in_overview "the orders:")
[ -n "$commands" ] && [ -n "$orders" ] || fail "psconv help lists no commands or no orders"
menu_help=$("$psconv" --help)
not_a_command=$("$psconv" bogus 2>&1)
unknown_order=$("$psconv" list --order bogus x 2>&1)
synopsis=$(awk '/^SYNOPSIS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$rendered")
# The usage lines of docs/cli.md's first example, and those of psconv help.
cli_md_usage=$(awk '/^    psconv / { on = 1 } on && !/^    / { exit } on { sub(/^    /, ""); print }' "$cli_md" |
    sed 's/ *(or: psconv COMMAND --help)$//')

# shellcheck source=/dev/null
source "$completion"

for command in "" $commands; do
    if [ -z "$command" ]; then
        help=$menu_help
    elif [ "$command" = help ]; then
        help=""
    else
        help=$("$psconv" "$command" --help)
    fi
    offered=" $(_psconv_options "$command") "
    for option in $(options_in <<<"$help"); do
        [[ $offered == *" $option "* ]] ||
            fail "the completion does not offer $option for '${command:-the menu program}'"
        grep -qE -- "(^|[ ,[])$option([] ,|]|\$)" <<<"$rendered" ||
            fail "the man page does not name $option"
    done
    if [ -n "$command" ]; then
        [[ " $_psconv_commands " == *" $command "* ]] ||
            fail "the completion does not offer the command $command"
        grep -qE "^   $command( |\$)" <<<"$rendered" ||
            fail "the man page has no subsection for the command $command"
        grep -qE "^ +psconv $command( |\$)" <<<"$synopsis" ||
            fail "the man page's synopsis lacks the command $command"
        [[ $not_a_command == *" $command"[,\ ]* ]] ||
            fail "the not-a-command line does not name $command: $not_a_command"
        grep -qE "^psconv $command( |\$)" <<<"$cli_md_usage" ||
            fail "docs/cli.md's usage lacks the command $command"
        [[ $command == help ]] || grep -q "^## $command\$" "$cli_md" ||
            fail "docs/cli.md has no section for the command $command"
        [[ $command == help || -n $(_psconv_options "$command") ]] ||
            fail "the completion offers no options for the command $command"
    fi
done
# docs/cli.md shows the usage as psconv help does, form by form.
help_usage=$(awk 'NR == 1 { next } /^$/ { exit } { print }' <<<"$overview")
words() { tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
[ "$(words <<<"$cli_md_usage")" = "$(words <<<"$help_usage")" ] ||
    fail "docs/cli.md's usage is not psconv help's: $cli_md_usage"
# The paragraph of an option in the rendered page's OPTIONS (a command's section may have
# an option of the same name), and its item in the README.
man_entry() {
    awk -v entry="^       $1( [a-z]+)?\$" '/^[A-Z]/ { options = $0 == "OPTIONS"; next }
        options && $0 ~ entry { on = 1; next } on && /^       -/ { exit } on' <<<"$rendered"
}
readme_item=$(awk '/^- `--format`/ { on = 1 } on && /^- / && !/--format/ { exit } on' "$readme")
man_formats=$(man_entry --format)
for format in $(values_of --format <<<"$menu_help"); do
    [[ " $_psconv_formats " == *" $format "* ]] || fail "the completion lacks the format $format"
    grep -qw -- "$format" <<<"$man_formats" || fail "the man page's --format lacks $format"
    [[ $readme_item == *"\`$format\`"* ]] || fail "the README's --format lacks $format"
done
man_orders=$(man_entry --order)
for order in $orders; do
    [[ " $_psconv_orders " == *" $order "* ]] || fail "the completion lacks the order $order"
    grep -qw -- "$order" <<<"$man_orders" || fail "the man page's --order lacks $order"
    grep -qw -- "$order" <<<"$menu_help" || fail "psconv --help lacks the order $order"
    grep -qw -- "$order" <<<"$unknown_order" || fail "the unknown-order line lacks $order"
done
# And nothing the program would refuse.
for format in $_psconv_formats; do
    "$psconv" --format "$format" --help >/dev/null 2>&1 || fail "psconv refuses the format $format"
done
for order in $_psconv_orders; do
    "$psconv" --sides "$order" --help >/dev/null 2>&1 || fail "psconv refuses the order $order"
done

# --- What the completion offers where ---------------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch disk.img notes.txt
mkdir out

# The completions of the last word of a command line ("" when it ends in a blank), sorted.
complete_line() {
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _psconv "${completing:-$psconv}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//'
}

cases=(
    "psconv |check get get-all help image list mount"
    "psconv g|get get-all"
    "psconv --f|--format"
    "psconv -a |disk.img notes.txt out"
    "psconv -a disk.img --sides |alternating dos33 logical out-and-back prodos sequential"
    "psconv -a disk.img --order l|logical"
    "psconv --format |2img apridisk auto copyqm dsk edsk floppy hfe imd jv3 kryoflux ldbs nanowasp nib qrst raw scp tele woz ydsk"
    "psconv --format = i|imd"
    "psconv list --format = imd d|disk.img"
    "psconv list --j|--json"
    "psconv list --s|--sides --sort"
    "psconv list --sort |block date directory kind name size"
    "psconv get -|--blocks --directory --eol --force --format --help --member --no-dates --order --output --raw --sides --skip-existing -C -o"
    "psconv get --blocks |"
    "psconv get --blocks 10-13 d|disk.img"
    "psconv get-all --re|--recover"
    "psconv get d|disk.img"
    "psconv get disk.img |"
    "psconv get --force disk.img N|"
    "psconv get $demo_image |EXP.STDA EXP.STSU HELLO.TEXT LAB.TADA LAB.TASU NOTES.TEXT PROG.CODE RUN1.SADA RUN1.SASU SORT.TEXT"
    "psconv get $demo_image h|HELLO.TEXT"
    "psconv get -C out $demo_image HELLO.TEXT r|RUN1.SADA RUN1.SASU"
    "psconv get --order = alternating $demo_image S|SORT.TEXT"
    "psconv get --format imd $demo_image S|"
    "psconv get --blocks 1-2 $demo_image |"
    "psconv get-all -C |out"
    "psconv get-all --t|--text"
    "psconv check --|--force --format --help --json --map --member --order --sides --svg"
    "psconv check --svg |disk.img notes.txt out"
    "psconv image -|--force --format --help --mapfile --member --order --output --read-order --sides -o"
    "psconv image disk.img --read-order s|sequential"
    "psconv image d|disk.img"
    "psconv image disk.img -o |disk.img notes.txt out"
    "psconv image disk.img --mapfile = n|notes.txt"
    "psconv image disk.img |"
    "psconv list --member |"
    "psconv get --member X d|disk.img"
    "psconv get-all disk.img |disk.img notes.txt out"
    "psconv help |check get get-all image list mount"
    "psconv mount -|--eol --foreground --format --help --member --order --sides -f"
    "psconv mount |disk.img notes.txt out"
    "psconv mount disk.img |out"
    "psconv mount -f disk.img out |"
)
for case in "${cases[@]}"; do
    line=${case%%|*}
    expected=${case#*|}
    got=$(complete_line "$line")
    [ "$got" = "$expected" ] || fail "completing '$line': got '$got', expected '$expected'"
done

# A drive that does not answer: the names are given up on, not waited for.
printf '#!/bin/sh\nsleep 10\n' >slow-psconv
chmod +x slow-psconv
_psconv_names_timeout=0.5
started=$(date +%s)
got=$(completing=./slow-psconv complete_line "psconv get $demo_image ")
[ -z "$got" ] && (($(date +%s) - started < 10)) ||
    fail "the names of an image that does not answer were waited for: '$got'"

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "the man page and the completion agree with psconv"
