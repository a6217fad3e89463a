# fish completion for dorvane

# The UUIDs of the running Dorvane's reminders; nothing when none runs (completing never starts one).
function __dorvane_uuids
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.dorvane.Dorvane 2>/dev/null | string match -q '*true*'
    or return 0
    dorvane --list 2>/dev/null | awk '{ print $4 "\t" substr($0, index($0, $5)) }'
end

complete -c dorvane -s h -l help -d 'Show the help'
complete -c dorvane -s v -l version -d 'Show the version'
complete -c dorvane -l new -x -d 'Add a reminder with this text'
complete -c dorvane -l edit -x -a '(__dorvane_uuids)' -d 'Change the reminder with this UUID'
complete -c dorvane -l text -x -d 'With --edit: the new text'
complete -c dorvane -l at -x -a 'today tomorrow' -d 'When the reminder is due'
complete -c dorvane -l in -x -d 'How long from now the reminder is due'
complete -c dorvane -l repeat -x -a 'none hourly daily weekly monthly yearly' -d 'How often the reminder repeats'
complete -c dorvane -l list -d 'List the reminders'
complete -c dorvane -l json -d 'With --list: as a JSON array'
complete -c dorvane -l show-menu -d 'Open the tray menu at the pointer'
complete -c dorvane -l remove -x -a '(__dorvane_uuids)' -d 'Remove the reminder with this UUID'
complete -c dorvane -l autostart -d 'Started by the desktop at login'
complete -c dorvane -l import-mac -r -F -d "Import the Mac program's preferences file"
complete -c dorvane -l restore -r -F -d "Put a settings file back in place"
complete -c dorvane -k -a '(__fish_complete_suffix .dorvane)'
