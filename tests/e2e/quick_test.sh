#!/usr/bin/env bash
# The Rain item's tests (tests/quick) in Qt Quick windows on a private display, once on each
# scene graph backend: OpenGL (Mesa's rasteriser) and Qt Quick's software renderer.
source "$E2E_LIB"
: "${QUICK_TESTS:?the quick_tests program}"
start_xvfb 1024 768
for backend in opengl software; do
  note "Qt Quick's $backend backend"
  if [ "$backend" = software ]; then
    QT_QUICK_BACKEND=software "$QUICK_TESTS" || fail "the item's tests on the $backend backend"
  else
    # (Mesa's driver leaves allocations behind when it is unloaded: as for every test on the
    # graphics device, the sanitizers' leak check is off there.)
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$QUICK_TESTS" ||
      fail "the item's tests on the $backend backend"
  fi
done
echo PASS
