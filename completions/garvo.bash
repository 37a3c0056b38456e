# bash completion for garvo-convert, garvo-check and garvo-dump: the options
# each program's --help lists, then file names for its operands.
_garvo() {
  local program=$1 word=$2 previous=$3 help
  help=$("$program" --help 2>/dev/null) || help=
  COMPREPLY=()
  # An option that the help shows with an argument (--max-warnings N) takes
  # the next word, which is no file name.
  if [[ $previous == --* ]] && grep -qE "^ +$previous [A-Z]" <<<"$help"; then
    return
  fi
  if [[ $word == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(sed -nE 's/^ +(--[a-z][a-z-]*=?).*/\1/p' <<<"$help")" -- "$word")
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
      compopt -o nospace
    fi
    return
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$word")
}
complete -o filenames -F _garvo garvo-convert garvo-check garvo-dump
