#!/bin/sh
# SPDX-License-Identifier: MIT
# Usage: licence_linkage.sh APPLICATION TARNWICK_CLI
# The application links Qt Charts (GPL-3 only) and tarnwick-cli links COIN-OR CBC
# (EPL-1.0); the two licences may not meet in one program. Reads the libraries
# each program needs from its dynamic section.
set -u
if ! command -v readelf >/dev/null 2>&1; then
    echo "readelf is missing: install binutils (scripts/install-deps.sh installs build-essential)"
    exit 1
fi
application=$1
cli=$2
needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
application_needs=$(needed "$application") && cli_needs=$(needed "$cli") || {
    echo "readelf could not read $application or $cli"
    exit 1
}
coin='^lib(Cbc|Clp|Cgl|Osi|CoinUtils)'
charts='^libQt6Charts'
status=0
if echo "$application_needs" | grep -E "$coin"; then
    echo "FAIL: $application needs the COIN-OR libraries above (EPL-1.0) besides Qt Charts (GPL-3)"
    status=1
fi
if echo "$cli_needs" | grep -E "$charts"; then
    echo "FAIL: $cli needs Qt Charts (GPL-3) besides COIN-OR CBC (EPL-1.0)"
    status=1
fi
# The patterns must match what the programs really need, or the checks above
# would pass on anything.
if ! echo "$application_needs" | grep -Eq "$charts"; then
    echo "FAIL: $application does not need Qt Charts; the check no longer sees it:"
    echo "$application_needs"
    status=1
fi
if ! echo "$cli_needs" | grep -Eq "$coin"; then
    echo "FAIL: $cli does not need COIN-OR CBC; the check no longer sees it:"
    echo "$cli_needs"
    status=1
fi
[ "$status" -eq 0 ] && echo "The application needs no COIN-OR library and tarnwick-cli no Qt Charts."
exit "$status"
