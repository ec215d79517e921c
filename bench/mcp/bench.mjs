// Our MCP server beside the reference memory server, both through the official SDK client
// over stdio, on the same synthetic graph. Prints one table per size, with ratios.
//   node bench.mjs <zephol-sidecar> [sizes...]
import { mkdtempSync, rmSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
const require = createRequire(path.resolve(import.meta.dirname, "../../tests/mcp/package.json"));
const { Client } = await import(require.resolve("@modelcontextprotocol/sdk/client/index.js"));
const { StdioClientTransport } = await import(require.resolve("@modelcontextprotocol/sdk/client/stdio.js"));
const referenceServer = require.resolve("@modelcontextprotocol/server-memory/dist/index.js");
import { entities, seedOurs, seedReference } from "./seed.mjs";

const sidecar = process.argv[2];
const sizes = process.argv.slice(3).map(Number);
if (!sizes.length) sizes.push(1000, 10000, 50000);
const QUERIES = 30;

function rssOf(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    return Number(/VmHWM:\s+(\d+)/.exec(status)[1]) / 1024;
  } catch { return NaN; }
}

async function measure(transportOptions, ops) {
  const t0 = performance.now();
  const transport = new StdioClientTransport({ ...transportOptions, stderr: "ignore" });
  const client = new Client({ name: "bench", version: "1" });
  await client.connect(transport);
  await client.listTools();
  const startup = performance.now() - t0;
  const results = { startup };
  for (const [name, fn] of Object.entries(ops)) {
    const times = [];
    for (let i = 0; i < QUERIES; i++) {
      const s = performance.now();
      await client.callTool(fn(i));
      times.push(performance.now() - s);
    }
    times.sort((a, b) => a - b);
    results[name] = { p50: times[Math.floor(times.length * 0.5)], p95: times[Math.floor(times.length * 0.95)] };
  }
  results.rss = rssOf(transport.pid);
  await client.close();
  return results;
}

const fmt = (x) => (Number.isFinite(x) ? x.toFixed(2) : "n/a");
for (const n of sizes) {
  const root = mkdtempSync(path.join(tmpdir(), "zephol-mcp-bench-"));
  const list = entities(n);
  seedOurs(root, list);
  seedReference(path.join(root, "memory.jsonl"), list);
  const env = { PATH: process.env.PATH, HOME: root, ZEPHOL_DIR: path.join(root, "data") };
  const pick = (i) => `Entity ${(i * 7919) % n}`;
  const ours = await measure({ command: sidecar, args: ["serve"], env }, {
    find: (i) => ({ name: "find", arguments: { query: `topic${i % 97}` } }),
    expand: (i) => ({ name: "expand", arguments: { entity_id: pick(i) } }),
    write: (i) => ({ name: "commit", arguments: { entity: `New person ${i}`, type: "person", body: "Added by the benchmark.", confirm_new: true } }),
  });
  const ref = await measure({ command: process.execPath, args: [referenceServer], env: { ...env, MEMORY_FILE_PATH: path.join(root, "memory.jsonl") } }, {
    find: (i) => ({ name: "search_nodes", arguments: { query: `topic${i % 97}` } }),
    expand: (i) => ({ name: "open_nodes", arguments: { names: [pick(i)] } }),
    write: (i) => ({ name: "create_entities", arguments: { entities: [{ name: `New person ${i}`, entityType: "person", observations: ["Added by the benchmark."] }] } }),
  });
  console.log(`\n${n} entities (ms; ratio = reference / ours)`);
  console.log("| measure | ours | reference | ratio |\n|---|---|---|---|");
  console.log(`| start-up | ${fmt(ours.startup)} | ${fmt(ref.startup)} | ${fmt(ref.startup / ours.startup)} |`);
  for (const [op, label] of [["find", "find vs search_nodes"], ["expand", "expand vs open_nodes"], ["write", "commit vs create_entities"]])
    for (const q of ["p50", "p95"])
      console.log(`| ${label} ${q} | ${fmt(ours[op][q])} | ${fmt(ref[op][q])} | ${fmt(ref[op][q] / ours[op][q])} |`);
  console.log(`| peak RSS (MiB) | ${fmt(ours.rss)} | ${fmt(ref.rss)} | ${fmt(ref.rss / ours.rss)} |`);
  rmSync(root, { recursive: true, force: true });
}
