# Sourced by tools/demo, tools/check and tools/package once ./tools/deps has
# run: as root in a clone that belongs to someone else, the rest of the script
# runs again as that owner, so that build directories never become root's.
#   run_as_clone_owner ./tools/SCRIPT "$@"     (from the top of the clone)
# Packages are installed as root (tools/deps); everything after runs as the
# owner, who can then go on without root. DOVARIZ_AS_OWNER tells the script
# run again that tools/deps has run already.
run_as_clone_owner() {
    [ "$(id -u)" = 0 ] || return 0
    owner=$(stat -c %u .)
    group=$(stat -c %g .)
    [ "$owner" != 0 ] || return 0
    # What an earlier run as root left goes back to the owner.
    for dir in build build-asan build-fuzz build-package; do
        [ ! -e "$dir" ] || chown -R -h "$owner:$group" "$dir"
    done
    home=$(getent passwd "$owner" | cut -d: -f6)
    echo "$(basename "$1"): going on as the owner of this clone (uid $owner), not as root" >&2
    exec setpriv --reuid="$owner" --regid="$group" --clear-groups \
        env HOME="${home:-/}" DOVARIZ_AS_OWNER=1 sh "$@"
}

# Runs a command without root's privileges: as the clone's owner, or, in a
# clone that root owns, as nobody. Its files must be readable by all.
#   run_unprivileged COMMAND ARGS...
run_unprivileged() {
    if [ "$(id -u)" != 0 ]; then
        "$@"
        return
    fi
    uid=$(stat -c %u .)
    gid=$(stat -c %g .)
    if [ "$uid" = 0 ]; then
        uid=$(id -u nobody) && gid=$(id -g nobody) || {
            "$@"
            return
        }
    fi
    setpriv --reuid="$uid" --regid="$gid" --clear-groups env HOME=/nonexistent "$@"
}
