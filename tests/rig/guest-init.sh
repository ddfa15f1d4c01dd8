#!/bin/busybox sh
# The rig guest's first process. Loads the modules, mounts this machine's root read-only over 9p,
# gives the command what it must write to (tmpfs, and the results folder shared back writable),
# runs it chrooted under Xvfb and powers the guest off. The kernel command line names the results
# folder (rig.results=PATH); the command is PATH/guest-command, its output goes to PATH/output.log,
# its exit code to PATH/exit-code and the kernel's log to PATH/dmesg.log.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

for module in $(cat /modules/order); do
    insmod "/modules/$module" || echo "rig: insmod $module failed"
done

results=$(sed -n 's/.*rig\.results=\([^ ]*\).*/\1/p' /proc/cmdline)
new=/mnt
# Nothing changes this machine's files under the guest while it runs (the results folder, which the
# device writes to, is a mount of its own), so the guest may keep what it has read: programs start
# in a fraction of the time.
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose,ro hostroot $new || { echo "rig: no host root"; poweroff -f; }
mount -t proc proc $new/proc
mount -t sysfs sysfs $new/sys
mount -t devtmpfs devtmpfs $new/dev
mkdir -p $new/dev/pts $new/dev/shm
mount -t devpts devpts $new/dev/pts
mount -t tmpfs tmpfs $new/dev/shm
# The host folders that the command needs (run-guest.sh lists them in the results folder: the
# checkout and the command's folder). One that lies below a folder given tmpfs next, a checkout
# under /tmp or /root say, is held aside first and put back over the tmpfs.
mkdir -p /early
mount -t 9p -o trans=virtio,version=9p2000.L results /early || { echo "rig: no results folder"; poweroff -f; }
cp /early/host-folders /host-folders 2>/dev/null
umount /early
kept=0
if [ -f /host-folders ]; then
    while IFS= read -r folder; do
        case "$folder" in
            /tmp/?*|/run/?*|/var/tmp/?*|/root/?*)
                kept=$((kept + 1))
                mkdir -p /kept/$kept
                mount -o bind "$new$folder" /kept/$kept && echo "$folder" > /kept/$kept.path ;;
        esac
    done < /host-folders
fi

# A local /tmp: the host's would hand Xvfb its stale X locks, and wineserver cannot bind its
# socket on 9p.
for dir in /tmp /run /var/tmp /root; do
    mount -t tmpfs -o mode=1777 tmpfs $new$dir
done
for path in /kept/*.path; do
    [ -f "$path" ] || continue
    folder=$(cat "$path")
    mkdir -p "$new$folder"
    mount -o move "${path%.path}" "$new$folder" || echo "rig: $folder cannot be seen"
done
mkdir -p $new/tmp/.X11-unix $new$results
chmod 1777 $new/tmp/.X11-unix
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results $new$results || { echo "rig: no results folder"; poweroff -f; }

echo "rig: host root mounted, starting the command" > /dev/kmsg

# The command runs as root, with the X server that xvfb-run starts. Without GLX the X server starts
# in a third of the time: under emulation, loading Mesa's software renderer costs half a minute.
# Talvion.exe needs it (rig.glx=1): under Wine, a Direct3D adapter needs OpenGL, and the program
# crashes at its start when there is none.
glx="-extension GLX"
grep -q 'rig\.glx=1' /proc/cmdline && glx=""
chroot $new /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TALVION_RIG_RESULTS=$results \
    /usr/bin/xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp $glx" /bin/bash $results/guest-command \
    > $new$results/output.log 2>&1
echo $? > $new$results/exit-code
echo "rig: the command has ended" > /dev/kmsg
dmesg > $new$results/dmesg.log
sync
umount $new$results
poweroff -f
