#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly: the emulator for the cross
# build's tests.  WINEPREFIX comes from the caller (tools/test-windows.sh
# keeps one inside the build directory); Wine's own default otherwise.
export WINEDEBUG="${WINEDEBUG:--all}"
# No dialogs offering to install Mono or Gecko when a prefix is first made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
