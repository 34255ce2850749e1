# Bash completion for zendrel-cli: its verbs, each verb's options, and file names.
#
# Enable it for the current shell with `source cli/zendrel-cli.bash`, or for every shell by
# copying it to ~/.local/share/bash-completion/completions/zendrel-cli (bash-completion loads it
# on first use). The verbs and options are read from zendrel-cli's own help, so a new verb or
# option completes without a change here.

# The verbs, from the "Verbs:" list of the general help.
_zendrel_cli_verbs()
{
    "$1" --help 2>/dev/null | awk '/^Verbs:$/ { on = 1; next } on && /^$/ { exit } on { print $1 }'
}

# One line per option of a verb: its name, and the name of its value when it takes one
# ("--output OUT", "--format tsv|csv|md|xlsx"), from the "Options:" list of the verb's help. The label ends at the first
# run of two spaces.
_zendrel_cli_options()
{
    "$1" help "$2" 2>/dev/null | awk '
        /^Options:$/ { on = 1; next }
        on && /^$/ { exit }
        on {
            label = $0
            sub(/^ +/, "", label)
            sub(/  .*$/, "", label)
            n = split(label, words, /[ ,]+/)
            value = words[n] ~ /^-/ ? "" : words[n]
            for (i = 1; i <= n; i++) if (words[i] ~ /^-/) print words[i], value
        }'
}

_zendrel_cli()
{
    local cli=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$(_zendrel_cli_verbs "$cli") --help --version" -- "$cur")
        return 0
    fi
    local verb=${COMP_WORDS[1]}
    if [[ $verb == help ]]; then
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$(_zendrel_cli_verbs "$cli")" -- "$cur")
        return 0
    fi

    local options name value
    options=$(_zendrel_cli_options "$cli" "$verb")
    while read -r name value; do
        if [[ -n $value && $prev == "$name" ]]; then
            # The value of an option: one of its choices (tsv|csv|md), a file name for a FILE or
            # an OUT, nothing to guess otherwise.
            if [[ $value == *'|'* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "${value//|/ }" -- "$cur")
            elif [[ $value == FILE || $value == OUT || $value == *_FILE ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            return 0
        fi
    done <<<"$options"

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(awk '{ print $1 }' <<<"$options")" -- "$cur")
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return 0
}

complete -F _zendrel_cli zendrel-cli
