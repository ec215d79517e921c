// The MCP server over Streamable HTTP (serve --http) through the SDK's HTTP client
// transport, and the requests it must refuse: no or a wrong token, a foreign Origin or
// Host (DNS rebinding), a missing or unknown session, an address that is not loopback.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import http from "node:http";
import { writeFileSync, chmodSync } from "node:fs";
import path from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { makeRoot, bridge, sidecar } from "./harness.js";

let ctx;
let server;

// Starts `serve --http ...args`; resolves once it printed its address.
async function startHttp(env, args) {
  const child = spawn(sidecar, ["serve", "--http", ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  while (!/Bearer token.*\n/.test(out)) {
    const [exit] = await Promise.race([once(child.stdout, "data"), once(child, "exit").then((c) => [c])]);
    if (typeof exit === "number" || exit === null) throw new Error(`serve --http ended: ${out}`);
  }
  const url = out.match(/^ZEPHOL MCP server on (http:\/\/\S+)$/m)[1];
  const token = out.match(/^Bearer token for this run: ([0-9a-f]{64})$/m)?.[1];
  const stop = async () => {
    if (child.exitCode !== null) return child.exitCode;
    child.kill("SIGTERM");
    const [code] = await once(child, "exit");
    return code;
  };
  return { child, url, token, out, stop };
}

function sdkClient(url, token) {
  const headers = token ? { Authorization: `Bearer ${token}` } : {};
  const transport = new StreamableHTTPClientTransport(new URL(url), { requestInit: { headers } });
  return { client: new Client({ name: "zephol-http-e2e", version: "1.0.0" }), transport };
}

const INIT = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "initialize",
  params: { protocolVersion: "2025-11-25", capabilities: {}, clientInfo: { name: "raw", version: "1" } } });

// One raw request with exactly these headers (node:http lets Host be set).
function raw(url, { method = "POST", headers = {}, body = INIT } = {}) {
  const u = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, path: u.pathname, method,
      headers: { "Content-Type": "application/json", Accept: "application/json, text/event-stream", ...headers } },
    (res) => {
      let text = "";
      res.on("data", (d) => (text += d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on("error", reject);
    if (method === "POST") req.write(body);
    req.end();
  });
}

before(async () => {
  ctx = makeRoot();
  await bridge(ctx.env, [{ method: "space.create", params: { space_id: "notes" } }]);
  await bridge(ctx.env, [{ method: "space.commit", params: { space_id: "notes", subject: "seed",
    body: "[[*Use SQLite]]\n>>why: fast local storage\n\n[[?Which index]]\n>>raises: [[Use SQLite]]\n" } }]);
  server = await startHttp(ctx.env, ["127.0.0.1:0"]);
});

after(async () => {
  await server?.stop();
  ctx?.cleanup();
});

test("prints a loopback address and a token once; the SDK client works with them", async () => {
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/mcp$/);
  assert.equal(server.out.split(server.token).length, 2, "the token is printed once");
  const { client, transport } = sdkClient(server.url, server.token);
  await client.connect(transport);
  try {
    assert.equal(transport.protocolVersion, "2025-11-25");
    assert.match(transport.sessionId, /^[0-9a-f]{32}$/);
    const { tools } = await client.listTools();
    assert.equal(tools.length, 16);
    const found = await client.callTool({ name: "find", arguments: { query: "SQLite" } });
    assert.match(found.content[0].text, /Use SQLite/);
    assert.ok(found.structuredContent.cards.some((c) => c.id === "use_sqlite"));
    // Progress comes ahead of the answer in one event stream.
    const seen = [];
    const recalled = await client.callTool({ name: "recall", arguments: { query: "open" } }, undefined,
      { onprogress: (p) => seen.push(p) });
    assert.equal(recalled.structuredContent.kind, "open");
    assert.deepEqual(seen, [{ progress: 0.5, total: 1, message: "◈ Recalling your context…" }]);
    const card = await client.readResource({ uri: "zephol://entity/which_index" });
    assert.match(card.contents[0].text, /^\? Which index  \(question\)/);
    const { prompts } = await client.listPrompts();
    assert.equal(prompts.length, 2);
    // Sessions are apart: a checkout in one is not seen by another.
    await client.callTool({ name: "checkout", arguments: { space: "notes" } });
    const second = sdkClient(server.url, server.token);
    await second.client.connect(second.transport);
    const who = await second.client.callTool({ name: "whoami", arguments: {} });
    assert.equal(who.structuredContent.checked_out, null);
    await second.transport.terminateSession();
    await second.client.close();
    const again = await client.callTool({ name: "whoami", arguments: {} });
    assert.equal(again.structuredContent.checked_out, "notes");
  } finally {
    await client.close();
  }
});

test("refuses requests without the token, from a foreign origin or host", async () => {
  const port = new URL(server.url).port;
  const auth = { Authorization: `Bearer ${server.token}` };
  const cases = [
    [{}, 401],
    [{ Authorization: "Bearer " + "0".repeat(64) }, 401],
    [{ Authorization: server.token }, 401],
    [{ ...auth, Origin: "http://evil.example" }, 403],
    [{ ...auth, Origin: `http://127.0.0.1.evil.example:${port}` }, 403],
    [{ ...auth, Origin: "null" }, 403],
    [{ ...auth, Host: `evil.example:${port}` }, 403],
    [{ ...auth, Host: "127.0.0.1:1" }, 403],
    // A foreign origin is refused before the token is looked at.
    [{ Origin: "http://evil.example" }, 403],
    [{ ...auth, Origin: `http://localhost:${port}` }, 200],
    [{ ...auth, Host: `localhost:${port}` }, 200],
  ];
  for (const [headers, status] of cases) {
    const r = await raw(server.url, { headers });
    assert.equal(r.status, status, JSON.stringify(headers));
    if (status === 401) assert.equal(r.headers["www-authenticate"], 'Bearer realm="zephol"');
    if (status !== 200) assert.equal(r.headers["mcp-session-id"], undefined);
  }
  // The SDK client without the token cannot connect.
  const { client, transport } = sdkClient(server.url, null);
  await assert.rejects(client.connect(transport), /401|Unauthorized/);
});

test("sessions: required after initialize, unknown ones refused, DELETE ends one", async () => {
  const auth = { Authorization: `Bearer ${server.token}` };
  const init = await raw(server.url, { headers: auth });
  assert.equal(init.status, 200);
  const session = init.headers["mcp-session-id"];
  const list = JSON.stringify({ jsonrpc: "2.0", id: 2, method: "tools/list" });
  const note = JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" });
  assert.equal((await raw(server.url, { headers: auth, body: list })).status, 400);
  assert.equal((await raw(server.url, { headers: { ...auth, "Mcp-Session-Id": "f".repeat(32) }, body: list })).status, 404);
  assert.equal((await raw(server.url, { headers: { ...auth, "Mcp-Session-Id": session }, body: note })).status, 202);
  const ok = await raw(server.url, { headers: { ...auth, "Mcp-Session-Id": session, "MCP-Protocol-Version": "2025-11-25" }, body: list });
  assert.equal(ok.status, 200);
  assert.equal(JSON.parse(ok.text).result.tools.length, 16);
  const old = await raw(server.url, { headers: { ...auth, "Mcp-Session-Id": session, "MCP-Protocol-Version": "1999-01-01" }, body: list });
  assert.equal(old.status, 400);
  assert.equal((await raw(server.url, { headers: { ...auth, "Mcp-Session-Id": session }, body: "{not json" })).status, 400);
  assert.equal((await raw(server.url, { headers: { ...auth, "Content-Type": "text/plain", "Mcp-Session-Id": session }, body: list })).status, 415);
  assert.equal((await raw(server.url, { method: "GET", headers: { ...auth, "Mcp-Session-Id": session } })).status, 405);
  assert.equal((await raw(server.url, { method: "DELETE", headers: { ...auth, "Mcp-Session-Id": session } })).status, 200);
  assert.equal((await raw(server.url, { headers: { ...auth, "Mcp-Session-Id": session }, body: list })).status, 404);
});

test("only loopback addresses; a token file must be private", async () => {
  for (const address of ["0.0.0.0:0", "192.168.1.2:8080", "example.com:80", "127.0.0.1:99999", "[::1"]) {
    const child = spawn(sidecar, ["serve", "--http", address], { env: ctx.env, stdio: ["ignore", "pipe", "pipe"] });
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    const [code] = await once(child, "exit");
    assert.equal(code, 2, address);
    assert.match(err, /^serve --http: /m, address);
  }
  const file = path.join(ctx.root, "token");
  const token = "a-private-token-of-some-length";
  writeFileSync(file, token + "\n");
  chmodSync(file, 0o644);
  const open = spawn(sidecar, ["serve", "--http", "127.0.0.1:0", "--token-file", file], { env: ctx.env, stdio: ["ignore", "pipe", "pipe"] });
  let err = "";
  open.stderr.on("data", (d) => (err += d));
  assert.equal((await once(open, "exit"))[0], 1);
  assert.match(err, /may be read by others; make it private \(chmod 600\)/);

  chmodSync(file, 0o600);
  const served = await startHttp(ctx.env, ["127.0.0.1:0", "--token-file", file]);
  try {
    assert.ok(!served.out.includes(token), "a token from a file is not printed");
    assert.equal(served.token, undefined);
    const { client, transport } = sdkClient(served.url, token);
    await client.connect(transport);
    const r = await client.callTool({ name: "spaces", arguments: {} });
    assert.deepEqual(r.structuredContent.spaces.map((s) => s.id), ["notes"]);
    await client.close();
  } finally {
    assert.equal(await served.stop(), 0);
  }
});
