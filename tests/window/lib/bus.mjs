// Session buses of the test's own. (An address is one socket: the web view's sandbox reads it as one path.)
//
// A dbus-daemon with nothing on it:
//   const bus = await startBus(dir, { stalled: ["org.freedesktop.FileManager1"] });
//   bus.address;                    // for DBUS_SESSION_BUS_ADDRESS
//   await bus.waitForStarted(name); // a call to a stalled name has reached it
//   bus.stop();                     // the bus goes away (and whatever it started with it); safe to call twice
//
// A stalled name is one the bus starts a service for on the first call to it, a service that never takes the name:
// the call waits as on a program that hangs.
//
// A bus that hangs: a socket that, once it listens, takes connections and never says a word; until then nothing is
// there, so the window starts as on a machine without a bus.
//   const bus = silentBus(dir);
//   await bus.hang();               // from now on a new connection waits
//   await bus.reached();            // some connection is waiting
//   await bus.release();            // every connection ends and no new one is taken; safe to call twice
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import net from "node:net";
import { createInterface } from "node:readline";
import { waitFor } from "./app.mjs";

export async function startBus(dir, { stalled = [] } = {}) {
  const services = path.join(dir, "bus-services");
  mkdirSync(services, { recursive: true });
  const started = (name) => path.join(dir, `${name}.started`);
  for (const name of stalled)
    writeFileSync(path.join(services, `${name}.service`),
      `[D-BUS Service]\nName=${name}\nExec=/bin/sh -c 'echo $$ > ${started(name)}; exec sleep 600'\n`);
  const config = path.join(dir, "bus.conf");
  writeFileSync(config, `<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>${services}</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>`);
  const daemon = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"],
    { stdio: ["ignore", "pipe", "ignore"] });
  const address = await new Promise((resolve, reject) => {
    createInterface({ input: daemon.stdout }).once("line", resolve);
    daemon.once("error", reject);
    daemon.once("exit", (code) => reject(new Error(`dbus-daemon ended (${code})`)));
  });
  let stopped = false;
  return {
    address,
    waitForStarted: (name) => waitFor(() => existsSync(started(name)), `the bus to start ${name}`),
    stop() {
      if (stopped) return;
      stopped = true;
      daemon.kill();
      for (const name of stalled) {
        if (!existsSync(started(name))) continue;
        try {
          process.kill(Number(readFileSync(started(name), "utf8")));
        } catch {
          // ended already
        }
      }
    },
  };
}

export function silentBus(dir) {
  const socketPath = path.join(dir, "silent-bus");
  const held = [];
  const server = net.createServer((socket) => held.push(socket));
  return {
    address: `unix:path=${socketPath}`,
    hang: () => new Promise((resolve) => server.listen(socketPath, resolve)),
    reached: () => waitFor(() => held.length > 0, "a connection to the bus"),
    release: () => new Promise((resolve) => {
      for (const socket of held) socket.destroy();
      if (!server.listening) return resolve();
      server.close(() => resolve());
    }),
  };
}
