#!/bin/sh
# Dorvane's mail script: sends one reminder through this machine's own mail system (sendmail -t, as
# Postfix, Exim, msmtp-mta and nullmailer install it). Dorvane puts each value below in place as one
# single-quoted word and runs the result with /bin/sh, so no value can change what the script does.
recipient_name=_recipientName
recipient_address=_recipientAddress
subject=_theSubject
content=_theContent

PATH=$PATH:/usr/sbin:/usr/lib:/sbin
command -v sendmail >/dev/null 2>&1 || exit 1

# Header fields stay one line each, and the name and address cannot add recipients.
name=$(printf '%s' "$recipient_name" | tr -d '\r\n"\\')
address=$(printf '%s' "$recipient_address" | tr -d '\r\n\t ,;<>"\\')
subject=$(printf '%s' "$subject" | tr '\r\n' '  ')
[ -n "$address" ] || exit 1

{
    printf 'To: "%s" <%s>\n' "$name" "$address"
    printf 'Subject: %s\n' "$subject"
    printf 'MIME-Version: 1.0\n'
    printf 'Content-Type: text/plain; charset=UTF-8\n'
    printf 'Content-Transfer-Encoding: 8bit\n'
    printf '\n'
    printf '%s\n' "$content"
} | sendmail -t -i
