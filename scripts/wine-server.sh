# shellcheck shell=bash
# Sourced by bash scripts that run Windows programs under Wine (test.sh, scripts/windows-figures):
# start_wineserver and stop_wineserver, for the prefix named by $wine_prefix, from the project's
# root.
: "${wine_prefix:?set wine_prefix before sourcing wine-server.sh}"
wineserver=${WINESERVER:-/usr/lib/wine/wineserver}
wineserver_started=0

# One wineserver for a whole run of programs (test.sh starts it before the build, which lists each
# test program's tests through Wine): a process start then costs tens of milliseconds instead of
# seconds. The prefix is made on the first run.
start_wineserver() {
    export WINEPREFIX="$wine_prefix"
    if [ ! -f "$wine_prefix/system.reg" ]; then
        echo "-- making the Wine prefix $wine_prefix"
        mkdir -p "$(dirname "$wine_prefix")"
        # wine64 alone has no 32-bit side: wineboot may say so and fail, the prefix made all the
        # same; its registry is on disk once the server has ended.
        scripts/wine-run wineboot --init >/dev/null 2>&1 || true
        "$wineserver" -w
        [ -f "$wine_prefix/system.reg" ] || {
            echo "Wine could not make its prefix in $wine_prefix" >&2
            return 1
        }
    fi
    # A server that serves this prefix already (another run's, or one left behind) refuses a second
    # one: it is used as it is and left running.
    if "$wineserver" -p; then
        wineserver_started=1
    else
        echo "-- a wineserver serves $wine_prefix already: this run uses it and leaves it running"
    fi
    # Wine's own services start with the first program and live as long as the server: started
    # here with no output, so they hold none of the pipes CTest reads a test program through.
    scripts/wine-run wineboot </dev/null >/dev/null 2>&1 || true
}

stop_wineserver() {
    if [ "$wineserver_started" -eq 1 ]; then
        WINEPREFIX="$wine_prefix" "$wineserver" -k 2>/dev/null || true
        wineserver_started=0
    fi
}
