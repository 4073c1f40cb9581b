#!/usr/bin/env bash
# The completion scripts load in bash and zsh and complete subcommands, options and region names.
set -u
kirav="${KIRAV_BIN_DIR:-bin}/kirav"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$kirav" completion bash > "$dir/kirav.bash" && "$kirav" completion zsh > "$dir/_kirav" || exit 1
fail=0

# The words offered for the last word of a command line, one a line.
in_bash() {
  bash --norc -c 'source /usr/share/bash-completion/bash_completion 2>/dev/null; source "$1" || exit 1; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kirav; printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/kirav.bash" "$@"
}
in_zsh() {
  zsh -f -c 'autoload -U compinit && compinit -u -D; source "$1" || exit 1; shift
    [[ -n ${_comps[kirav]-} ]] || exit 1
    emulate sh -c "COMP_WORDS=(\$*); COMP_CWORD=\$((\$# - 1)); _kirav; printf \"%s\n\" \"\${COMPREPLY[@]}\""' \
    _ "$dir/_kirav" "$@"
}

while read -r want line; do
  for shell in in_bash in_zsh; do
    # shellcheck disable=SC2086
    if ! $shell $line | grep -qx -- "$want"; then
      echo "FAIL ($shell): '$line' does not offer $want"
      fail=1
    fi
  done
done <<'CASES'
panchang kirav pan
festivals kirav fes
format kirav time fo
moon-phases kirav tables mo
--tz kirav chart --t
--region kirav festivals --re
tamil-nadu kirav festivals --region tam
west-bengal kirav tables festivals --region we
hi kirav panchang --lang h
chart kirav help ch
CASES
exit $fail
