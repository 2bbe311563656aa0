# Sourced by tools/deps and tools/cross: apt-get that waits while another
# process uses apt or dpkg (an unattended upgrade just after boot, a second
# install), instead of failing at once.
#   apt_get ARGS...
# dpkg's lock is waited for by apt itself (DPkg::Lock::Timeout). The lock of
# the package lists, which 'apt-get update' takes, has no such setting: while
# another process holds it, the command is tried again every 5 seconds, for
# at most 10 minutes. Any other failure is returned as it is.
apt_get() {
    apt_waited=0
    while :; do
        apt_err=$(mktemp)
        apt_status=0
        LC_ALL=C apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$apt_err" || apt_status=$?
        if [ "$apt_status" = 0 ] || [ "$apt_waited" -ge 600 ] ||
            ! grep -q 'Could not get lock' "$apt_err"; then
            cat "$apt_err" >&2
            rm -f "$apt_err"
            return "$apt_status"
        fi
        grep -m 1 'Could not get lock' "$apt_err" >&2
        rm -f "$apt_err"
        echo "apt-get $1: trying again in 5 s" >&2
        sleep 5
        apt_waited=$((apt_waited + 5))
    done
}
