// The built-in command groups in the real window, called the way a careless or hostile page calls them: arguments
// of the wrong type, menus nested without end or into themselves, images far too large, and pages that go away
// holding images. Every call is answered, and the app lives on.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { launchApp } from "./lib/app.mjs";
import { blackPng } from "./lib/png.mjs";
import { timeLimit } from "../lib/time-limit.mjs";

// A fresh app for each test: what one test does to the process neither helps nor harms the next.
let app;
beforeEach(async () => {
  app = await launchApp({ harness: "shell-fixture-harness" });
  await app.waitForLoad("appshell://localhost/");
});
afterEach(() => app?.kill());

// One bridge call from the current page; a rejection comes back as its text.
function call(name, args = {}) {
  return app.run(`
    try { return { ok: true, value: await window.__appshellInvoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
    catch (e) { return { ok: false, error: e instanceof Error ? e.message : String(e) }; }`);
}

async function assertAlive() {
  assert.deepEqual(await call("plugin:app|name"), { ok: true, value: "Pemblo Velmora" });
}

// The app process's resident and peak resident memory, in MiB.
function memory() {
  const status = readFileSync(`/proc/${app.pid}/status`, "utf8");
  const mib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(status)[1]) / 1024;
  return { rss: mib("VmRSS"), peak: mib("VmHWM") };
}

const tooLarge = (side) => `an image of ${side} x ${side} pixels is too large: at most 67108864 pixels are allowed`;

test("arguments of the wrong type are refused with the key's name, and the app lives on", async () => {
  const menu = (await call("plugin:menu|new", { items: [{ id: "a", text: "A" }] })).value.rid;
  // Each case: the command, its arguments, then the argument the refusal names and the detail, or null and the
  // whole refusal; a case with neither is answered with null.
  const cases = [
    ["menu|popup", { rid: menu, at: { x: "1" } }, "at", "member 'x': expected a number, got string"],
    ["menu|popup", { rid: menu, at: { x: 1, y: true } }, "at", "member 'y': expected a number, got boolean"],
    ["menu|popup", { rid: menu, at: { x: 1e300 } }, "at", "member 'x': out of range"],
    ["menu|popup", { rid: menu, at: [1, 2] }, "at", "expected object or null, got array"],
    ["menu|popup", { rid: menu, at: null, label: 7 }, "label", "expected a string or null, got number"],
    ["menu|popup", { rid: menu, at: { x: null, y: 2.5 } }],
    ["menu|set_as_window_menu", { rid: menu, label: 5 }, "label", "expected a string or null, got number"],
    ["menu|set_as_window_menu", { rid: menu, label: "elsewhere" }, null, "no window with label 'elsewhere'"],
    ["menu|set_as_window_menu", { rid: menu, label: null }],
    ["menu|insert", { rid: menu, items: [], position: "0" }, "position", "expected an integer, got string"],
    ["menu|new", { items: [{ text: 5 }] }, null, "menu item 'text' must be a text"],
    ["menu|set_checked", { rid: menu, checked: "yes" }, "checked", "expected a boolean, got string"],
    ["event|emit", { event: { name: "x" } }, "event", "expected a string, got object"],
    ["image|new", { rgba: "AAAA", width: 1, height: 1 }, "rgba", "expected array, got string"],
    ["image|from_bytes", { bytes: [1, 2, 300] }, "bytes", "expected numbers from 0 to 255"],
    ["path|join", { paths: [1] }, "paths", "expected texts"],
    ["window|monitor_from_point", { x: "0", y: 0 }, "x", "expected an integer, got string"],
  ];
  for (const [command, args, key, detail] of cases) {
    const expected = detail === undefined ? { ok: true, value: null }
      : { ok: false, error: key ? `command plugin:${command}: argument '${key}': ${detail}` : detail };
    assert.deepEqual(await call(`plugin:${command}`, args), expected, `${command} ${JSON.stringify(args)}`);
    await assertAlive();
  }
});

test("menus nest at most 16 levels however they are put together; nothing below a menu takes it in", async () => {
  // Each way of nesting tries to grow one chain without end: by appending into its deepest menu 30 000 times, by
  // inserting it into a new top menu and by describing a new top menu with it. Every step past the limit is refused.
  const attempts = { append: 30000, insert: 1000, describe: 1000 };
  await app.run(`
    const invoke = window.__appshellInvoke;
    const menu = async (more = {}) => (await invoke("plugin:menu|new", { kind: "submenu", ...more })).rid;
    window.chain = { levels: {}, refusals: {}, top: {}, bottom: {}, next: await menu() };
    chain.grow = {
      append: async () => {
        await invoke("plugin:menu|append", { rid: chain.bottom.append, items: [chain.next] });
        chain.bottom.append = chain.next;
        chain.next = await menu();
      },
      insert: async () => {
        const top = await menu();
        await invoke("plugin:menu|insert", { rid: top, items: [chain.top.insert], position: 0 });
        chain.top.insert = top;
      },
      describe: async () => { chain.top.describe = await menu({ items: [chain.top.describe] }); },
    };
    for (const way of Object.keys(chain.grow)) {
      chain.top[way] = chain.bottom[way] = await menu();
      chain.levels[way] = 1;
      chain.refusals[way] = [];
    }
    return null;`);
  // In rounds: each run of page script must answer within the harness's time limit.
  for (const [way, count] of Object.entries(attempts)) {
    for (let done = 0; done < count; done += 1000) {
      await app.run(`
        for (let i = 0; i < ${Math.min(1000, count - done)}; i++) {
          try { await chain.grow.${way}(); chain.levels.${way}++; }
          catch (e) { if (!chain.refusals.${way}.includes(String(e))) chain.refusals.${way}.push(String(e)); }
        }
        return null;`);
    }
  }
  const grown = await app.eval("({ levels: chain.levels, refusals: chain.refusals })");
  const ways = Object.keys(attempts);
  assert.deepEqual(grown.levels, Object.fromEntries(ways.map((way) => [way, 16])));
  assert.deepEqual(grown.refusals, Object.fromEntries(ways.map((way) => [way, ["menus nest at most 16 levels deep"]])));

  const { top, bottom } = await app.eval("({ top: chain.top.append, bottom: chain.bottom.append })");
  const held = (await call("plugin:menu|new", { kind: "submenu", items: [{ id: "held" }] })).value.rid;
  const holder = (await call("plugin:menu|new", { items: [held] })).value.rid;
  await app.run(`window.chain = null; return null;`);
  const itself = "a menu cannot hold itself", tooDeep = "menus nest at most 16 levels deep";
  const cases = [
    // Into itself, directly, from below, or inside a new item.
    { command: "append", args: { rid: held, items: [held] }, error: itself },
    { command: "append", args: { rid: bottom, items: [top] }, error: itself },
    { command: "prepend", args: { rid: held, items: [{ kind: "submenu", items: [holder] }] }, error: itself },
    // One level more under the bottom; beside it is room.
    { command: "prepend", args: { rid: bottom, items: [{ id: "one-more" }] }, error: tooDeep },
    { command: "append", args: { rid: top, items: [{ id: "beside" }] }, value: null },
    // Walking and showing the deepest chains there can be.
    { command: "get", args: { rid: top, id: "nowhere" }, value: null },
    { command: "items", args: { rid: bottom }, value: [] },
    { command: "popup", args: { rid: top }, value: null },
    { command: "popup", args: { rid: bottom }, value: null },
    { command: "set_as_window_menu", args: { rid: top }, value: null },
  ];
  for (const { command, args, error, value } of cases) {
    const expected = error ? { ok: false, error } : { ok: true, value };
    assert.deepEqual(await call(`plugin:menu|${command}`, args), expected, `${command} ${JSON.stringify(args)}`);
    await assertAlive();
  }
  // The fifteenth level still takes a leaf, not a submenu with one.
  const fifteenth = await app.run(`
    let level = ${top};
    for (let depth = 1; depth < 15; depth++)
      level = (await window.__appshellInvoke("plugin:menu|items", { rid: level })).find((i) => i.kind === "submenu").rid;
    return level;`);
  const twoLevels = { kind: "submenu", items: [{ id: "x" }] };
  assert.deepEqual(await call("plugin:menu|append", { rid: fifteenth, items: [twoLevels] }), { ok: false, error: tooDeep });
  assert.equal((await call("plugin:menu|append", { rid: fifteenth, items: [{ id: "leaf" }] })).ok, true);
});

test("a menu that would show more than 10 000 entries is refused at once, however it is shown", async () => {
  // Sixteen levels of a submenu that holds the next one 50 times: a few calls stand for 50^15 entries.
  const { top, below } = await app.run(`
    const menu = async (items, kind = "submenu") => (await window.__appshellInvoke("plugin:menu|new", { kind, items })).rid;
    let level = await menu([{ id: "bottom" }]);
    for (let depth = 3; depth < 16; depth++) level = await menu(Array(50).fill(level));
    return { top: await menu(Array(50).fill(level), "menu"), below: level };`);
  const small = (await call("plugin:menu|new", { items: [{ id: "small" }] })).value.rid;
  const smallItems = (await call("plugin:menu|items", { rid: small })).value;
  const tooMany = "a menu may show at most 10000 entries";
  const cases = [
    { command: "popup", args: { rid: top }, error: tooMany },
    { command: "popup", args: { rid: top, at: { x: 5, y: 5 } }, error: tooMany },
    { command: "set_as_window_menu", args: { rid: top }, error: tooMany },
    // A menu shown as the window's bar may not grow past the limit; it stays as it was and still shows.
    { command: "set_as_window_menu", args: { rid: small }, value: null },
    { command: "append", args: { rid: small, items: [below] }, error: tooMany },
    { command: "insert", args: { rid: small, items: [{ id: "kept-out" }, below], position: 0 }, error: tooMany },
    { command: "items", args: { rid: small }, value: smallItems },
    { command: "popup", args: { rid: small }, value: null },
    // Walking the tree still answers: each item is looked at once.
    { command: "get", args: { rid: top, id: "nowhere" }, value: null },
  ];
  for (const { command, args, error, value } of cases) {
    const expected = error ? { ok: false, error } : { ok: true, value };
    assert.deepEqual(await call(`plugin:menu|${command}`, args), expected, `${command} ${JSON.stringify(args)}`);
    await assertAlive();
  }
});

test("an image too large is refused from its header, ten at once too, without taking the memory", async () => {
  const side = 20000;
  const png = [...blackPng(side)];
  assert.ok(png.length < 64 * 1024, `${png.length} bytes`);
  writeFileSync(`/proc/${app.pid}/clear_refs`, "5");  // the peak starts again from here
  const before = memory();
  const answers = await app.run(`
    const bytes = ${JSON.stringify(png)};
    return Promise.all(Array.from({ length: 10 }, () => window.__appshellInvoke("plugin:image|from_bytes", { bytes })
      .then((rid) => ({ ok: true, rid }), (e) => ({ ok: false, error: String(e) }))));`);
  assert.deepEqual(answers, Array(10).fill({ ok: false, error: tooLarge(side) }));
  assert.deepEqual(await call("plugin:image|new", { rgba: [], width: side, height: side }),
    { ok: false, error: tooLarge(side) });
  const after = memory();
  assert.ok(after.peak - before.peak < 200, `peak grew from ${before.peak} to ${after.peak} MiB`);
  await assertAlive();
});

test("a large byte argument is held once on its way to the decoder, not copied", async () => {
  // 2^23 zero bytes: a 16 MiB message whose parsed array takes 128 MiB. What carrying the message costs, a command
  // that ignores the argument shows; image|from_bytes may add its 8 MiB of bytes to that, not a copy of the array.
  const count = 2 ** 23, parsedMiB = (count * 16) / 2 ** 20;
  const peakGrowth = async (command) => {
    writeFileSync(`/proc/${app.pid}/clear_refs`, "5");  // the peak starts again from here
    const before = memory().peak;
    const answer = await app.run(`
      const bytes = new Array(${count}).fill(0);
      try { return { ok: true, value: await window.__appshellInvoke(${JSON.stringify(command)}, { bytes }) }; }
      catch (e) { return { ok: false, error: String(e) }; }`, 120000);
    return { answer, grew: memory().peak - before };
  };
  await peakGrowth("plugin:app|name");  // the first large message leaves memory behind that later ones reuse
  const carried = await peakGrowth("plugin:app|name");
  const decoded = await peakGrowth("plugin:image|from_bytes");
  assert.deepEqual(carried.answer, { ok: true, value: "Pemblo Velmora" });
  assert.equal(decoded.answer.ok, false);
  assert.match(decoded.answer.error, /^cannot decode the image: /);
  assert.ok(decoded.grew - carried.grew < parsedMiB / 2,
    `the peak grew by ${decoded.grew} MiB for image|from_bytes, by ${carried.grew} MiB for the message alone`);
  await assertAlive();
});

test("images and menus go with the page that made them", async () => {
  const side = 4096, count = 6;  // 64 MiB of RGBA each
  const png = JSON.stringify([...blackPng(side)]);
  const decode = (n) => app.run(`
    const rids = [];
    const bytes = ${png};
    for (let i = 0; i < ${n}; i++) rids.push(await window.__appshellInvoke("plugin:image|from_bytes", { bytes }));
    return rids;`);
  // The image loader's own first-use memory stays; it is not what is measured.
  const [warm] = await decode(1);
  assert.deepEqual(await call("plugin:resources|close", { rid: warm }), { ok: true, value: null });
  const start = memory().rss;

  const images = await decode(count);
  assert.deepEqual(await call("plugin:image|size", { rid: images[0] }),
    { ok: true, value: { width: side, height: side } });
  const menu = (await call("plugin:menu|new", { items: [{ id: "a" }] })).value.rid;
  const held = memory().rss;
  assert.ok(held - start > count * 48, `held ${held - start} MiB more`);

  const loads = app.loads().length;
  await app.run(`setTimeout(() => { location.href = "/index.html?next"; }); return null;`);
  await app.waitForLoad("?next", { after: loads });
  for (const rid of [...images, menu])
    assert.deepEqual(await call("plugin:image|size", { rid }), { ok: false, error: `resource id ${rid} is invalid` });
  // Freed memory goes back to the system at once; a little time for the page switch to settle.
  const deadline = Date.now() + timeLimit(20000);
  let now = memory().rss;
  while (now - start > 100 && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    now = memory().rss;
  }
  assert.ok(now - start <= 100, `started at ${start} MiB, held ${held}, ${now} after the page went`);

  // A reload is a new page too.
  const [image] = await decode(1);
  const reloads = app.loads().length;
  await app.run(`setTimeout(() => location.reload()); return null;`);
  await app.waitForLoad("?next", { after: reloads });
  assert.deepEqual(await call("plugin:image|size", { rid: image }),
    { ok: false, error: `resource id ${image} is invalid` });
  await assertAlive();
});

// An event payload as careless or hostile pages write them, built in the page so that only the shell carries it.
function awkwardPayload() {
  let nested = { last: "\\" };
  for (let depth = 0; depth < 200; depth++) nested = { depth, inside: [nested, "</script>"] };
  return {
    quotes: `"double" 'single' \`back\` "}));window.spliced = true;//`,
    escapes: "\\ \\\\ \\\" \\u0041 \\n \\x41 ${x}",
    script: "</script><script>window.spliced = true</script><!--",
    separators: "line\u2028paragraph\u2029end",
    // Every code point of the first plane but the surrogates, controls and NUL included.
    plane: Array.from({ length: 0x10000 }, (_, i) => String.fromCharCode(i))
      .filter((c) => c < "\ud800" || c > "\udfff").join(""),
    astral: "\u{1f600}\u{10ffff}",
    numbers: [0, -0.5, 1e300, 9007199254740991, true, false, null],
    nested,
    wide: Array.from({ length: 20000 }, (_, i) => ({ i, text: "x".repeat(i % 64) })),
    trailing: "a lone backslash at the end\\",
  };
}

test("an event's payload reaches each listener unchanged, in listener order, and is never run", async () => {
  // Events arrive in the order they were sent: once "done" is in, every "awkward" delivery has been made.
  const got = await app.run(`
    const invoke = window.__appshellInvoke;
    const sent = (${awkwardPayload})();
    const ids = [];
    for (const event of ["awkward", "other", "awkward", "done"]) ids.push(await invoke("plugin:event|listen", { event }));
    const seen = [];
    const done = new Promise((resolve) => addEventListener("appshell:event", (e) => {
      if (e.detail.event === "done") resolve();
      else seen.push(e.detail);
    }));
    await invoke("plugin:event|emit", { event: "awkward", payload: sent });
    await invoke("plugin:event|emit", { event: "done" });
    await done;
    return { ids, sent, seen, spliced: window.spliced === true };`);
  const [first, , second] = got.ids;
  assert.deepEqual(got.seen.map(({ event, id }) => ({ event, id })),
    [{ event: "awkward", id: first }, { event: "awkward", id: second }]);
  for (const detail of got.seen) assert.deepStrictEqual(detail.payload, got.sent);
  assert.equal(got.spliced, false);
  await assertAlive();
});
