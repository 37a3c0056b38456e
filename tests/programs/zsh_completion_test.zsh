#!/usr/bin/env zsh
# The zsh completion as an interactive zsh on a terminal uses it: each
# program's options, listed from its --help.
#   tests/zsh_completion_test.zsh PROGRAM_DIRECTORY [COMPLETION_DIRECTORY]
# Without COMPLETION_DIRECTORY, zsh finds _garvo where it looks by itself.
emulate -L zsh
zmodload zsh/zpty zsh/datetime zsh/zselect || exit 1
programs=${1:A}
completions=${2:+${2:A}}
failed=0

# What the terminal shows after `line` and a Tab, read until every expected
# option is shown or ten seconds pass. Nothing more is typed before then: zsh
# lists no completions while typed-ahead input waits, and a slow program's
# --help would lose the list to the next line. The shell then prints a mark
# (its echo splits the mark with quotes, so only the output matches), and the
# read waits for it.
zpty shell zsh -f -i
zpty -w shell "PATH=$programs:\$PATH; fpath=($completions \$fpath); autoload -Uz compinit; compinit -u -D; print RE''ADY"
zpty -r shell ignored '*READY*' || exit 1
all_shown() {
  local option
  for option in ${=2}; do [[ $1 == *$option* ]] || return 1; done
}
shown() {
  local line=$1 expected=$2 screen= part
  local -F deadline=$(( EPOCHREALTIME + 10 ))
  zpty -n -w shell "$line"$'\t'
  until all_shown "$screen" "$expected" || (( EPOCHREALTIME > deadline )); do
    zselect -t 5
    while zpty -rt shell part; do screen+=$part; done
  done
  zpty -w shell $'\C-u'"print DO''NE"
  zpty -r shell part '*DONE*'
  print -r -- $screen$part
}

# command line | what must be shown, in order
while IFS='|' read -r line expected; do
  screen=$(shown "$line" "$expected")
  for option in ${=expected}; do
    if [[ $screen != *$option* ]]; then
      print -r -- "\"$line\" and a Tab do not show $option"
      failed=1
    fi
  done
done <<'TABLE'
garvo-check --no-|--no-backup --no-caret --no-grid-check
garvo-check --max|--max-warnings
garvo-convert --|--help --version
garvo-dump --v|--version
TABLE
zpty -d shell
(( failed == 0 )) && print "zsh completes the three programs' options"
exit $failed
