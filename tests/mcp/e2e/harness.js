// Shared set-up: a private data root, the real engine binary, a bridge helper and an
// MCP client from the official SDK over stdio.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const buildDir = process.env.ZEPHOL_BUILD_DIR ?? path.resolve(import.meta.dirname, "../../../build/release");
export const sidecar = process.env.ZEPHOL_SIDECAR_PATH ?? path.join(buildDir, "engine/zephol-sidecar");

export function makeRoot() {
  const root = mkdtempSync(path.join(tmpdir(), "zephol-mcp-"));
  writeFileSync(path.join(root, "gitconfig"), "[user]\n\tname = Ann Lee\n\temail = ann@example.invalid\n");
  const env = {
    PATH: process.env.PATH,
    HOME: root,
    ZEPHOL_DIR: path.join(root, "data"),
    GIT_CONFIG_GLOBAL: path.join(root, "gitconfig"),
  };
  return { root, env, cleanup: () => rmSync(root, { recursive: true, force: true }) };
}

// Sends bridge requests to a fresh engine process; resolves to the responses by id.
export function bridge(env, requests) {
  return new Promise((resolve, reject) => {
    const child = spawn(sidecar, [], { env, stdio: ["pipe", "pipe", "pipe"] });
    let out = "";
    child.stdout.on("data", (d) => (out += d));
    child.on("error", reject);
    child.on("close", () => {
      const byId = {};
      for (const line of out.split("\n").filter(Boolean)) {
        const m = JSON.parse(line);
        byId[m.id] = m;
      }
      resolve(byId);
    });
    requests.forEach((r, i) => child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id: i + 1, ...r }) + "\n"));
    child.stdin.end();
  });
}

// A project, a decision that supports it and a question about the decision: the notes
// the SDK tests start from (each adds its own entities after them).
export const PROJECT_NOTES = `[[Atlas]]
>>type: project
>>what: A search engine for personal notes

[[*Use SQLite]]
>>why: fast local storage without a server
>>supports: [[Atlas]]

[[?Which index]]
>>raises: [[Use SQLite]]
`;

// Sends requests to a fresh engine process and fails unless every one has a result.
export async function answered(env, requests) {
  const byId = await bridge(env, requests);
  requests.forEach((r, i) => assert.ok(byId[i + 1]?.result, `${r.method}: ${JSON.stringify(byId[i + 1])}`));
  return byId;
}

// A fresh data root, its spaces created, `seed` ({ space: body }) committed as "seed"
// commits and `active`, if given, made the app's active space (each step its own engine
// run), then an SDK client on `serve` over it. The root is removed again if a step fails.
export async function startSeeded({ spaces, seed, active }) {
  const ctx = makeRoot();
  try {
    for (const space_id of spaces) await answered(ctx.env, [{ method: "space.create", params: { space_id } }]);
    for (const [space_id, body] of Object.entries(seed)) {
      await answered(ctx.env, [{ method: "space.commit", params: { space_id, subject: "seed", body } }]);
    }
    if (active) await answered(ctx.env, [{ method: "config.set_active_space", params: { space_id: active } }]);
    return { ctx, client: await connect(ctx.env) };
  } catch (e) {
    ctx.cleanup();
    throw e;
  }
}

export async function connect(env) {
  const transport = new StdioClientTransport({ command: sidecar, args: ["serve"], env, stderr: "pipe" });
  const client = new Client({ name: "zephol-e2e", version: "1.0.0" });
  await client.connect(transport);
  return client;
}

export async function call(client, name, args = {}) {
  const r = await client.callTool({ name, arguments: args });
  return r.content.map((c) => c.text).join("");
}
