# Bash completion for quenfold-dedup: options, their values and file names.

_quenfold_dedup() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --option=value: bash splits at '=', so the option is one word further back.
    if [[ $cur == "=" ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=""
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    case $prev in
        -t | --threshold)
            COMPREPLY=($(compgen -W "60 70 80 85 90 95" -- "$cur"))
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W "1 2 4 8 16" -- "$cur"))
            return
            ;;
        --eol)
            COMPREPLY=($(compgen -W "crlf lf" -- "$cur"))
            return
            ;;
        --report-format)
            COMPREPLY=($(compgen -W "tsv csv jsonl" -- "$cur"))
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W "UTF-8 GB18030 GBK GB2312 Big5 Shift_JIS EUC-KR ISO-8859-1 windows-1252" -- "$cur"))
            return
            ;;
        --fold)
            # A comma-separated list: the last item is completed after the ones before it.
            local done="" last=$cur
            if [[ $cur == *,* ]]; then
                done=${cur%,*},
                last=${cur##*,}
            fi
            COMPREPLY=($(compgen -P "$done" -W "width space punct case t2s" -- "$last"))
            compopt -o nospace 2>/dev/null
            return
            ;;
        -o | --output | --removed | --counts | --against)
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--threshold --output --eol --encoding --strict --jobs --against --fold --removed
            --counts --report-format --stats --progress --no-progress --help --version" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}

complete -F _quenfold_dedup quenfold-dedup
