#!/usr/bin/env bash
# Sourced: exports CXXFLAGS and LDFLAGS as Debian builds its own packages
# (dpkg-buildflags, with immediate binding too). CMake takes CXXFLAGS and
# LDFLAGS from the environment when a build tree is first configured, not
# CPPFLAGS, so CPPFLAGS joins CXXFLAGS. Used by the package's own build and by
# the normal build of scripts/test.sh, whose tree the tested package comes
# from. Debug information is the build type's (line tables, -g1): the
# package's programs are stripped, and full debug information of the
# template-heavy sources is a fifth of a cold build's compile time.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow DEB_CXXFLAGS_MAINT_STRIP=-g DEB_CFLAGS_MAINT_STRIP=-g \
        dpkg-buildflags --export=sh)"
export CXXFLAGS="${CXXFLAGS} ${CPPFLAGS}"
export LDFLAGS
