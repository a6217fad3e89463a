# bash completion for dorvane

# The UUIDs of the running Dorvane's reminders; nothing when none runs (completing never starts one).
_dorvane_uuids() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.dorvane.Dorvane 2>/dev/null | grep -q true || return 0
    dorvane --list 2>/dev/null | awk '{ print $4 }'
}

_dorvane() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_CWORD:+${COMP_WORDS[COMP_CWORD-1]}}
    local IFS=$'\n'
    case $prev in
        --edit | --remove)
            COMPREPLY=($(compgen -W "$(_dorvane_uuids)" -- "$cur"))
            return ;;
        --repeat)
            COMPREPLY=($(compgen -W $'none\nhourly\ndaily\nweekly\nmonthly\nyearly' -- "$cur"))
            return ;;
        --at)
            COMPREPLY=($(compgen -W $'today \ntomorrow ' -- "$cur"))
            return ;;
        --import-mac | --restore)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --new | --text | --in)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W $'--help\n--version\n--new\n--edit\n--text\n--at\n--in\n--repeat\n--list\n--json\n--show-menu\n--remove\n--autostart\n--import-mac\n--restore' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -X '!*.dorvane' -- "$cur") $(compgen -d -- "$cur"))
}
complete -o filenames -F _dorvane dorvane
