#!/usr/bin/env bash
# The bash completion as bash-completion loads it: sourced, it completes the
# three programs, each with the options its --help lists and file names for
# its operands.
#   tests/bash_completion_test.sh COMPLETION_FILE PROGRAM_DIRECTORY
set -uo pipefail
source "$1" || exit 1
PATH=$(cd "$2" && pwd):$PATH
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch run7.txt run7.dat "my table.txt"
failed=0

for program in garvo-convert garvo-check garvo-dump; do
  if ! complete -p "$program" 2>/dev/null | grep -q -- "-F _garvo $program\$"; then
    echo "not completed by _garvo: $program ($(complete -p "$program" 2>&1))"
    failed=1
  fi
done

# What bash offers for the command line's last word, as bash calls the
# function: command, word, previous word.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _garvo "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

# command line | offered
while IFS='|' read -r line expected; do
  read -ra words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  got=$(offered "${words[@]}")
  if [ "$got" != "$expected" ]; then
    echo "\"$line\" offers \"$got\", not \"$expected\""
    failed=1
  fi
done <<'TABLE'
garvo-check --no-|--no-backup --no-caret --no-grid-check
garvo-check --m|--max-warnings
garvo-check --max-warnings |
garvo-check --fix ru|run7.dat run7.txt
garvo-check my|my table.txt
garvo-convert --|--color= --help --version
garvo-convert run7.txt r|run7.dat run7.txt
garvo-dump --v|--version
garvo-dump |my table.txt run7.dat run7.txt
TABLE
[ "$failed" -eq 0 ] && echo "bash completes the three programs' options and files"
exit "$failed"
