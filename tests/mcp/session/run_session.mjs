// Runs the fixed 100-call session (session_calls.mjs) against one engine binary on a fresh
// data root, through the official MCP SDK client, and returns the answers with commit and
// proposal ids, key fingerprints, dates and times masked.
//   node run_session.mjs <zephol-sidecar> [out.jsonl]
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { CALLS, SEED, SECOND_SEED } from "./session_calls.mjs";

const require = createRequire(path.resolve(import.meta.dirname, "../package.json"));
const { Client } = await import(require.resolve("@modelcontextprotocol/sdk/client/index.js"));
const { StdioClientTransport } = await import(require.resolve("@modelcontextprotocol/sdk/client/stdio.js"));

// What differs from run to run by design; everything else must not.
export function mask(text) {
  return text
    .replace(/(?<![0-9A-Za-z])[0-9a-f]{7,64}(?![0-9A-Za-z])/g, "<id>")
    .replace(/\b[0-9A-Za-z+/]{40,}={0,2}/g, "<key>")
    .replace(/\b\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?)?/g, "<date>")
    .replace(/\b\d{2}:\d{2}(:\d{2})?\b/g, "<time>")
    .replace(/\b1[6-9]\d{8}(\d{3})?\b/g, "<epoch>")
    .replace(/zephol-session-[0-9A-Za-z]{6}/g, "<root>");
}

function bridge(sidecar, env, requests) {
  return new Promise((resolve, reject) => {
    const child = spawn(sidecar, [], { env, stdio: ["pipe", "pipe", "ignore"] });
    let out = "";
    child.stdout.on("data", (d) => (out += d));
    child.on("error", reject);
    child.on("close", () => {
      const answers = out.split("\n").filter(Boolean).map((l) => JSON.parse(l));
      const failed = answers.filter((a) => a.error);
      if (failed.length) reject(new Error(`seeding failed: ${JSON.stringify(failed)}`));
      else resolve(answers);
    });
    requests.forEach((r, i) => child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id: i + 1, ...r }) + "\n"));
    child.stdin.end();
  });
}

export async function runSession(sidecar) {
  const root = mkdtempSync(path.join(tmpdir(), "zephol-session-"));
  writeFileSync(path.join(root, "gitconfig"), "[user]\n\tname = Ann Lee\n\temail = ann@example.invalid\n");
  const env = {
    PATH: process.env.PATH,
    HOME: root,
    ZEPHOL_DIR: path.join(root, "data"),
    GIT_CONFIG_GLOBAL: path.join(root, "gitconfig"),
  };
  try {
    // One request per process keeps the seeding order fixed.
    for (const r of [
      { method: "space.create", params: { space_id: "home/garden" } },
      { method: "space.commit", params: { space_id: "home/garden", subject: "seed", body: SECOND_SEED } },
      { method: "space.create", params: { space_id: "team/notes" } },
      { method: "space.commit", params: { space_id: "team/notes", subject: "seed", body: SEED } },
      { method: "config.set_active_space", params: { space_id: "team/notes" } },
    ])
      await bridge(sidecar, env, [r]);
    const transport = new StdioClientTransport({ command: sidecar, args: ["serve"], env, stderr: "ignore" });
    const client = new Client({ name: "zephol-session", version: "1.0.0" });
    await client.connect(transport);
    // Progress is read off the wire: the SDK may drop a notification that arrives in the
    // same chunk as its answer.
    let progress = [];
    const deliver = transport.onmessage;
    transport.onmessage = (message, extra) => {
      if (message.method === "notifications/progress") {
        const { progressToken, ...rest } = message.params;
        progress.push(rest);
      }
      deliver(message, extra);
    };
    const records = [];
    const { tools } = await client.listTools();
    records.push({ i: 0, tool: "tools/list", text: JSON.stringify(tools, null, 1) });
    for (const [n, c] of CALLS.entries()) {
      progress = [];
      let text;
      let isError = false;
      let structured = false;
      try {
        const r = await client.callTool({ name: c.tool, arguments: c.args ?? {} }, undefined, {
          onprogress: () => {},
        });
        text = r.content.map((x) => x.text).join("");
        isError = Boolean(r.isError);
        structured = r.structuredContent !== undefined;
      } catch (e) {
        text = `(protocol error) ${e.code ?? ""} ${e.message}`;
      }
      records.push({
        i: n + 1,
        tool: c.tool,
        args: c.args ?? {},
        ranked: Boolean(c.ranked),
        progress: mask(JSON.stringify(progress)),
        text: mask(text),
        isError,
        structured,
      });
    }
    await client.close();
    return records;
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [sidecar, out] = process.argv.slice(2);
  if (!sidecar) {
    console.error("usage: node run_session.mjs <zephol-sidecar> [out.jsonl]");
    process.exit(2);
  }
  const lines = (await runSession(path.resolve(sidecar))).map((r) => JSON.stringify(r)).join("\n") + "\n";
  if (out) writeFileSync(out, lines);
  else process.stdout.write(lines);
}
