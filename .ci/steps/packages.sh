#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Debian packages: built from the committed tree, checked by lintian,
# installed into a new minimal Debian 12 system that has nothing else, and
# each used there as a user would (debian/tests/smoke.sh).
set -euo pipefail
started=$(date +%s)
work=$PWD/build/packages
root=$work/root
unmount() {
    for point in dev/pts dev proc; do
        mountpoint -q "$root/$point" 2>/dev/null && umount -l "$root/$point"
    done
    return 0
}
trap unmount EXIT
unmount
rm -rf "$work"
mkdir -p "$work"
git clone -q --no-local . "$work/source"
(cd "$work/source" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
    { tail -50 "$work/build.log"; exit 1; }
ls "$work"/*.deb
echo "packages built in $(( $(date +%s) - started )) s"

lintian --pedantic --info --fail-on error,warning --tag-display-limit 0 "$work"/*.changes

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t proc proc "$root/proc"
mkdir "$root/debs"
cp $(ls "$work"/*.deb | grep -v -- -dbgsym_) "$root/debs/"
cp debian/tests/smoke.sh "$root/smoke.sh"
# The packages, what they depend on, and the programs the smoke test runs.
chroot "$root" apt-get update -q >"$work/chroot-apt.log"
debs=$(cd "$root" && ls debs/*.deb | sed 's|^|/|')
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    $debs gstreamer1.0-tools gstreamer1.0-plugins-base vlc-bin vlc-plugin-base melt libmlt7 \
    man-db bash-completion xvfb xauth >>"$work/chroot-apt.log" 2>&1 || { tail -30 "$work/chroot-apt.log"; exit 1; }
chroot "$root" bash /smoke.sh
echo "packages: built, lintian clean, installed and used in a new Debian 12 system in $(( $(date +%s) - started )) s"
