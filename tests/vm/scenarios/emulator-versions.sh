# The tool reads the component versions over hidraw: the emulator's defaults (3.12), then
# texts given in its settings string, so that every one has come over the link.
. /krm/lib.sh
start_emulator
krm2468-tool versions || fail "versions failed"
krm2468-tool --json versions | grep -q '"versions":\["3.12","3.12","3.12","3.12","12"\]' ||
    fail "default versions not read"
stop_emulator

start_emulator tipa=1.01,uamc=2.02,fwup=3.03,fqi=4.04,agpf=505
krm2468-tool --json versions | tee /tmp/versions
grep -q '"versions":\["1.01","2.02","3.03","4.04","505"\]' /tmp/versions ||
    fail "configured versions not read"
stop_emulator
