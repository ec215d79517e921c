// Claude Code (the npm package, no account needed for these commands) adds the engine as
// an MCP server and checks it: over stdio as `claude mcp add zephol -- zephol-sidecar
// serve`, and over serve --http with the run's bearer token. A throwaway HOME holds its
// configuration.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { once } from "node:events";
import { createRequire } from "node:module";
import path from "node:path";
import { makeRoot, bridge, sidecar } from "./harness.js";

const require = createRequire(import.meta.url);

// The native program of this platform's package (the wrapper's bin is a placeholder until
// its install script copies the program over it; the test does not need that script).
function claudeProgram() {
  const arch = process.arch === "x64" ? "x64" : process.arch;
  for (const name of [`${process.platform}-${arch}`, `${process.platform}-${arch}-musl`]) {
    try {
      const dir = path.dirname(require.resolve(`@anthropic-ai/claude-code-${name}/package.json`));
      if (existsSync(path.join(dir, "claude"))) return path.join(dir, "claude");
    } catch {}
  }
  return null;
}

const claude = claudeProgram();
let ctx;
let env;
let project;

function run(args) {
  const r = spawnSync(claude, args, { cwd: project, env, encoding: "utf8", timeout: 60000 });
  return { code: r.status, out: r.stdout, err: r.stderr };
}

before(async () => {
  if (!claude) return;
  ctx = makeRoot();
  project = path.join(ctx.root, "project");
  mkdirSync(project);
  env = {
    ...ctx.env,
    DISABLE_AUTOUPDATER: "1",
    DISABLE_TELEMETRY: "1",
    DISABLE_ERROR_REPORTING: "1",
    CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: "1",
  };
  await bridge(ctx.env, [{ method: "space.create", params: { space_id: "notes" } }]);
});

after(() => ctx?.cleanup());

test("claude mcp add and claude mcp list: Connected over stdio and over HTTP", { skip: !claude && "no Claude Code program for this platform" }, async () => {
  const added = run(["mcp", "add", "zephol", "--", sidecar, "serve"]);
  assert.equal(added.code, 0, added.err + added.out);
  assert.match(added.out, /Added stdio MCP server zephol/);

  const child = spawn(sidecar, ["serve", "--http", "127.0.0.1:0"], { env: ctx.env, stdio: ["ignore", "pipe", "pipe"] });
  let printed = "";
  child.stdout.on("data", (d) => (printed += d));
  while (!/Bearer token for this run: .*\n/.test(printed)) await once(child.stdout, "data");
  try {
    const url = printed.match(/on (http:\/\/\S+)/)[1];
    const token = printed.match(/this run: ([0-9a-f]+)/)[1];
    for (const [name, auth] of [["zephol-http", token], ["zephol-stranger", "0".repeat(64)]]) {
      const r = run(["mcp", "add", "--transport", "http", name, url, "--header", `Authorization: Bearer ${auth}`]);
      assert.equal(r.code, 0, r.err + r.out);
    }
    const listed = run(["mcp", "list"]);
    assert.equal(listed.code, 0, listed.err);
    const line = (name) => listed.out.split("\n").find((l) => l.startsWith(`${name}: `)) ?? "";
    assert.equal(line("zephol"), `zephol: ${sidecar} serve - ✔ Connected`, listed.out);
    assert.match(line("zephol-http"), new RegExp(`^zephol-http: ${url} \\(HTTP\\) - ✔ Connected$`), listed.out);
    // A wrong token is refused.
    assert.ok(line("zephol-stranger") && !line("zephol-stranger").includes("Connected"), listed.out);
    // What Claude Code wrote is the engine's entry, in its own configuration under HOME.
    const config = JSON.parse(readFileSync(path.join(ctx.root, ".claude.json"), "utf8"));
    assert.deepEqual(config.projects[project].mcpServers.zephol, { type: "stdio", command: sidecar, args: ["serve"], env: {} });
  } finally {
    child.kill("SIGTERM");
    await once(child, "exit");
  }
});
