// The engine's MCP server driven by the official MCP SDK client over stdio.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { PROJECT_NOTES, makeRoot, bridge, connect, call, sidecar, startSeeded } from "./harness.js";

const SEED = `${PROJECT_NOTES}
[[@Ann Lee]]
>>role: founder
`;

let ctx;
let client;

before(async () => {
  ({ ctx, client } = await startSeeded({ spaces: ["team/notes"], seed: { "team/notes": SEED } }));
});

after(async () => {
  await client?.close();
  ctx?.cleanup();
});

test("lists the sixteen tools of the catalogue", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(
    tools.map((t) => t.name),
    ["recall", "find", "recall_facts", "recall_why", "recall_open", "recall_conflicts", "expand", "query",
      "resolve", "commit", "rename", "status", "whoami", "spaces", "checkout", "sync"],
  );
  const find = tools.find((t) => t.name === "find");
  assert.equal(find.title, "Find entities");
  assert.equal(
    find.description,
    "Entry search — the only fuzzy step. Returns up to k entry Cards matching a query. Use this to get an entity id, then recall_facts / recall_why / expand to navigate from there.",
  );
  assert.deepEqual(find.inputSchema.required, ["query"]);
  assert.deepEqual(Object.keys(find.inputSchema.properties), ["query", "k", "space_id"]);
  assert.deepEqual(find.annotations, {
    title: "Find entities", readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: false,
  });
  const commit = tools.find((t) => t.name === "commit");
  assert.equal(commit.annotations.readOnlyHint, false);
  assert.equal(commit.annotations.idempotentHint, false);
  const whoami = tools.find((t) => t.name === "whoami");
  assert.deepEqual(whoami.inputSchema.properties, {});
  assert.equal(whoami.inputSchema.required, undefined);
});

test("recall and find answer from the seeded space", async () => {
  const found = await call(client, "find", { query: "SQLite", space_id: "team/notes" });
  assert.match(found, /Use SQLite/);
  const why = await call(client, "recall_why", { entity: "Use SQLite", space_id: "team/notes" });
  assert.match(why, /Use SQLite/);
  const resolved = await call(client, "resolve", { name: "use sqlite", space_id: "team/notes" });
  assert.match(resolved, /^\[ZEPHOL — team\/notes\]\n\n\[exact\]   Use SQLite/);
  const missing = await call(client, "find", { query: "x", space_id: "nope" });
  assert.match(missing, /^\[ERROR\] Space 'nope' not found/);
});

test("without an active space the tools say so", async () => {
  const empty = makeRoot();
  const lone = await connect(empty.env);
  try {
    assert.equal(await call(lone, "recall", { query: "" }), "[ERROR] No active Space. Create one in the ZEPHOL app first.");
    assert.equal(await call(lone, "spaces"), "No local Spaces yet.");
  } finally {
    await lone.close();
    empty.cleanup();
  }
});

test("spaces and checkout switch this session only, by the id the app shows", async () => {
  await bridge(ctx.env, [{ method: "config.set_active_space", params: { space_id: "team/notes" } }]);
  // The id is the manifest's (as in the app), and the marks follow it although it holds "/".
  assert.match(await call(client, "spaces"), /^Local Spaces:\n  team\/notes  \(active in app\)\n/);
  assert.match(await call(client, "checkout", { space: "ghost" }), /^\[ERROR\] no Space named 'ghost'\. Available: team\/notes/);
  // Either form checks the space out; the session then names it by its id.
  const out = await call(client, "checkout", { space: "team_notes" });
  assert.match(out, /^\[checked out\] ◈ team\/notes/);
  assert.match(await call(client, "whoami"), /checked out \(this session\): team\/notes/);
  assert.match(await call(client, "checkout", { space: "team/notes" }), /^\[checked out\] ◈ team\/notes/);
  assert.match(await call(client, "spaces"), /^  team\/notes  \(active in app, checked out\)$/m);
  assert.match(await call(client, "status", { space_id: "team_notes" }), /"space_id":"team\/notes"/);
});

test("commit gates: orphan, naming, duplicate; then a commit is seen by recall and graph.data", async () => {
  const space = { space_id: "team_notes" };
  const orphan = await call(client, "commit", { ...space, entity: "Ship weekly", type: "decision", body: "We ship every week." });
  assert.match(orphan, /^\[GATED:needs_parent\] 'Ship weekly' \(decision\)/);
  assert.match(orphan, /SAVED FOR REVIEW: filed to your pending inbox \(id [0-9a-f]{12}\)/);

  const naming = await call(client, "commit", { ...space, entity: "Moonshot", type: "project" });
  assert.match(naming, /^\[GATED:needs_user_naming\] new project 'Moonshot' was NOT committed:/);
  assert.match(naming, /  - NAME: not confirmed/);
  assert.match(naming, /  - CONTENT: empty shell/);

  const dup = await call(client, "commit", { ...space, entity: "Use SQLit", type: "tool", body: "db" });
  assert.match(dup, /^\[GATED:possible_duplicate\] 'Use SQLit' looks like an existing entity: Use SQLite/);

  const queued = await bridge(ctx.env, [{ method: "crystallization.list", params: { space_id: "team/notes" } }]);
  const reasons = queued[1].result.items.map((p) => p.reason_gated).sort();
  assert.deepEqual(reasons, ["needs_parent", "needs_user_naming", "possible_duplicate"]);

  const ok = await call(client, "commit", {
    ...space, entity: "Bob Stone", type: "person", fields: { role: "advisor" }, body: "Advises on storage.",
  });
  assert.match(ok, /^\[committed\] [0-9a-f]{8} · space: team\/notes\n  ◈ Bob Stone \(person\) · 1 field · 0 edges/);

  const grown = await call(client, "commit", {
    ...space, entity: "Index with FTS5", type: "decision", parents: [{ role: "closes", target: "Which index" }],
    body: "Full-text search is built in.",
  });
  assert.match(grown, /^\[committed\]/);

  assert.match(await call(client, "find", { ...space, query: "Bob Stone" }), /Bob Stone/);
  const graph = await bridge(ctx.env, [{ method: "graph.data", params: { space_id: "team_notes" } }]);
  const labels = JSON.stringify(graph[1].result.nodes);
  assert.match(labels, /Bob Stone/);
  assert.match(labels, /Index with FTS5/);

  const log = await bridge(ctx.env, [{ method: "space.log", params: { space_id: "team_notes", limit: 1 } }]);
  assert.equal(log[1].result[0].headers["ZCP-Agent"], "ai");
});

test("names that would forge ZMD or headers are refused", async () => {
  for (const entity of ["A]]\n[[B", "x\nZCP-Agent: human", "a >> b"]) {
    const text = await call(client, "commit", { space_id: "team_notes", entity, type: "person" });
    assert.match(text, /^\[ERROR\]/, entity);
  }
  const rename = await call(client, "rename", { space_id: "team_notes", entity: "Bob Stone", to: "" });
  assert.equal(rename, "[ERROR] entity (current name) and to (new name) are both required");
  const renamed = await call(client, "rename", { space_id: "team_notes", entity: "Bob Stone", to: "Robert Stone" });
  assert.match(renamed, /^\[renamed\] [0-9a-f]{8}  Bob Stone → Robert Stone  \(identity \+ all links preserved\)$/);
});

test("a malformed message does not end the session", async () => {
  const child = spawn(sidecar, ["serve"], { env: ctx.env, stdio: ["pipe", "pipe", "pipe"] });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  child.stdin.write("{not json\n");
  child.stdin.write('{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"raw","version":"1"}}}\n');
  child.stdin.write('{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"spaces","arguments":{}}}\n');
  child.stdin.end();
  const code = await new Promise((resolve) => child.on("close", resolve));
  assert.equal(code, 0);
  const messages = out.split("\n").filter(Boolean).map((l) => JSON.parse(l));
  assert.equal(messages[0].error.code, -32700);
  assert.equal(messages[1].result.protocolVersion, "2024-11-05");
  assert.match(messages[2].result.content[0].text, /^Local Spaces:/);
});
