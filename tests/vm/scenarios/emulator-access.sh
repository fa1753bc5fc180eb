# Without /dev/uhid, or without permission to open it, the emulator says so and exits with 1.
. /krm/lib.sh
krm2468-emulator --node=/dev/no-uhid >/tmp/out 2>&1
status=$?
cat /tmp/out
[ $status -eq 1 ] || fail "exit $status without the node"
grep -q "uhid module" /tmp/out || fail "no hint at the missing module"

mkdir -p /etc
echo "nobody:x:65534:65534:nobody:/:/bin/sh" >/etc/passwd
echo "nogroup:x:65534:" >/etc/group
su nobody -s /bin/sh -c krm2468-emulator >/tmp/out 2>&1
status=$?
cat /tmp/out
[ $status -eq 1 ] || fail "exit $status without permission"
grep -q "no permission" /tmp/out || fail "no word about the permission"
