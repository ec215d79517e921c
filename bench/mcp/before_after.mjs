// Two builds of our MCP server side by side on the same synthetic graph: find and expand
// through the official SDK client (which parses and checks each answer, structured content
// included) and as bare JSON-RPC lines (the server alone), calls alternated between the
// two so that load on the machine falls on both alike; start-up is connect + tools/list.
// A last table runs the after build twice, in a session of protocol 2025-03-26 (answers
// without structured content, which the server then does not build) and one of
// 2025-11-25: what typed results alone cost, whatever else changed between the builds.
//   node before_after.mjs <before-sidecar> <after-sidecar> [sizes...]
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { entities, seedOurs } from "./seed.mjs";
const require = createRequire(path.resolve(import.meta.dirname, "../../tests/mcp/package.json"));
const { Client } = await import(require.resolve("@modelcontextprotocol/sdk/client/index.js"));
const { StdioClientTransport } = await import(require.resolve("@modelcontextprotocol/sdk/client/stdio.js"));

const [before, after, ...rest] = process.argv.slice(2);
if (!before || !after) {
  console.error("usage: node before_after.mjs <before-sidecar> <after-sidecar> [sizes...]");
  process.exit(2);
}
const sizes = rest.length ? rest.map(Number) : [1000, 10000];
const CALLS = 400;
const STARTS = 7;

async function sdkClient(bin, env, version) {
  const t0 = performance.now();
  const transport = new StdioClientTransport({ command: bin, args: ["serve"], env, stderr: "ignore" });
  if (version) {
    // Ask for an older protocol version than the SDK's own (it accepts any it knows).
    const send = transport.send.bind(transport);
    transport.send = (m, o) => send(m.method === "initialize" ? { ...m, params: { ...m.params, protocolVersion: version } } : m, o);
  }
  const client = new Client({ name: "bench", version: "1" });
  await client.connect(transport);
  await client.listTools();
  return { startup: performance.now() - t0, call: (name, args) => client.callTool({ name, arguments: args }), close: () => client.close() };
}

function rawClient(bin, env, version = "2025-11-25") {
  const child = spawn(bin, ["serve"], { env, stdio: ["pipe", "pipe", "ignore"] });
  let buf = "";
  let id = 0;
  const waiting = new Map();
  child.stdout.on("data", (d) => {
    buf += d;
    for (let i; (i = buf.indexOf("\n")) >= 0; buf = buf.slice(i + 1)) {
      const m = JSON.parse(buf.slice(0, i));
      waiting.get(m.id)?.(m);
      waiting.delete(m.id);
    }
  });
  const send = (method, params) => new Promise((resolve) => {
    waiting.set(++id, resolve);
    child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n");
  });
  return {
    init: () => send("initialize", { protocolVersion: version, capabilities: {}, clientInfo: { name: "bench", version: "1" } }),
    call: (name, args) => send("tools/call", { name, arguments: args }),
    close: () => child.stdin.end(),
  };
}

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * q)];

// p50 and p95 of each op for both clients, alternating one call each.
async function alternate(a, b, ops) {
  const out = {};
  for (const [op, args] of Object.entries(ops)) {
    const ta = [], tb = [];
    for (let i = 0; i < CALLS + 20; i++) {
      for (const [c, times] of [[a, ta], [b, tb]]) {
        const s = performance.now();
        await c.call(op, args(i));
        if (i >= 20) times.push(performance.now() - s);
      }
    }
    out[op] = { a: ta, b: tb };
  }
  return out;
}

const fmt = (x) => x.toFixed(3);
for (const n of sizes) {
  const root = mkdtempSync(path.join(tmpdir(), "zephol-mcp-ab-"));
  seedOurs(root, entities(n));
  const env = { PATH: process.env.PATH, HOME: root, ZEPHOL_DIR: path.join(root, "data") };
  const pick = (i) => `Entity ${(i * 7919) % n}`;
  const ops = { find: (i) => ({ query: `topic${i % 97}` }), expand: (i) => ({ entity_id: pick(i) }) };

  const starts = { a: [], b: [] };
  for (let k = 0; k < STARTS; k++) {
    for (const [bin, list] of [[before, starts.a], [after, starts.b]]) {
      const c = await sdkClient(bin, env);
      list.push(c.startup);
      await c.close();
    }
  }
  const [sa, sb] = [await sdkClient(before, env), await sdkClient(after, env)];
  const sdk = await alternate(sa, sb, ops);
  await sa.close();
  await sb.close();
  const [ra, rb] = [rawClient(before, env), rawClient(after, env)];
  await ra.init();
  await rb.init();
  const raw = await alternate(ra, rb, ops);
  ra.close();
  rb.close();

  const [ua, ub] = [await sdkClient(after, env, "2025-03-26"), await sdkClient(after, env)];
  const typedSdk = await alternate(ua, ub, ops);
  await ua.close();
  await ub.close();
  const [va, vb] = [rawClient(after, env, "2025-03-26"), rawClient(after, env)];
  await va.init();
  await vb.init();
  const typedRaw = await alternate(va, vb, ops);
  va.close();
  vb.close();

  const row = (label, a, b) => console.log(`| ${label} | ${fmt(a)} | ${fmt(b)} | ${(b / a).toFixed(3)} |`);
  console.log(`\n${n} entities (ms; ratio = after / before)`);
  console.log("| measure | before | after | ratio |\n|---|---|---|---|");
  row("start-up (SDK, median)", quantile(starts.a, 0.5), quantile(starts.b, 0.5));
  for (const [kind, r] of [["SDK", sdk], ["JSON-RPC", raw]])
    for (const op of Object.keys(ops))
      for (const q of [0.5, 0.95]) row(`${op} ${kind} p${q * 100}`, quantile(r[op].a, q), quantile(r[op].b, q));
  console.log(`\n${n} entities, the after build (ms; ratio = typed / untyped)`);
  console.log("| measure | 2025-03-26 (untyped) | 2025-11-25 (typed) | ratio |\n|---|---|---|---|");
  for (const [kind, r] of [["SDK", typedSdk], ["JSON-RPC", typedRaw]])
    for (const op of Object.keys(ops))
      for (const q of [0.5, 0.95]) row(`${op} ${kind} p${q * 100}`, quantile(r[op].a, q), quantile(r[op].b, q));
  rmSync(root, { recursive: true, force: true });
}
