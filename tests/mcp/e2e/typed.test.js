// Typed results, resources and prompts, through the official MCP SDK client (which checks
// every structured result against its tool's output schema).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { ResourceListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";
import { PROJECT_NOTES, connect, startSeeded } from "./harness.js";

const SEED = `${PROJECT_NOTES}
[[!Slow import]]
>>blocks: [[Atlas]]

[[@Ann Lee]]
>>role: founder

[[@김민수]]
>>role: designer

[[CI/CD pipeline]]
>>type: tool
`;

let ctx;
let client;

before(async () => {
  ({ ctx, client } = await startSeeded({
    spaces: ["team/notes", "soul-bo"],
    seed: { "team/notes": SEED },
    active: "team/notes",
  }));
});

after(async () => {
  await client?.close();
  ctx?.cleanup();
});

const TYPED = {
  recall: "Cards", find: "Cards", recall_facts: "Cards", recall_why: "Cards", recall_open: "Cards",
  recall_conflicts: "Cards", expand: "Cards", query: "Cards", resolve: "Resolution", commit: "CommitReceipt",
  rename: "RenameReceipt", status: "SpaceStatus", whoami: "Identity", spaces: "SpaceList",
};

test("the catalogue names each typed tool's schema and announces resources and prompts", async () => {
  const caps = client.getServerCapabilities();
  assert.ok(caps.resources && caps.prompts && caps.completions);
  const { tools } = await client.listTools();
  for (const t of tools) {
    assert.equal(t.title, t.annotations.title, t.name);
    assert.equal(t.outputSchema?.title, TYPED[t.name], t.name);
  }
});

// Every tool once; the SDK rejects a structured result that does not match its schema.
test("every tool answers with text and, where typed, matching structured content", async () => {
  const calls = [
    ["recall", { query: "" }, (s) => assert.equal(s.kind, "open")],
    ["recall", { query: "why SQLite" }, (s) => {
      assert.equal(s.kind, "why");
      assert.equal(s.query, "why SQLite");
      assert.ok(s.cards.length >= 1);
    }],
    ["recall", { query: "conflict" }, (s) => assert.equal(s.kind, "conflicts")],
    ["recall", { query: "personal notes" }, (s) => assert.equal(s.kind, "general")],
    ["find", { query: "SQLite", k: 2 }, (s) => {
      assert.equal(s.kind, "find");
      assert.ok(s.cards.length >= 1 && s.cards.length <= 2);
      const card = s.cards.find((c) => c.id === "use_sqlite");
      assert.deepEqual(Object.keys(card), ["id", "label", "type", "layer", "fields", "stubs", "flags", "provenance", "source", "phase"]);
      assert.equal(card.fields.why, "fast local storage without a server");
      assert.equal(card.source, "vault");
      assert.equal(s.meta.op, "find");
    }],
    ["recall_facts", { entity: "Ann Lee" }, (s) => assert.equal(s.cards[0].label, "Ann Lee")],
    ["recall_why", { entity: "Which index", depth: 3 }, (s) => assert.equal(s.kind, "why")],
    ["recall_open", {}, (s) => assert.ok(s.cards.some((c) => c.id === "which_index"))],
    ["recall_conflicts", { entity: "Atlas" }, (s) => assert.deepEqual(s.cards, [])],
    ["expand", { entity_id: "atlas" }, (s) => {
      assert.equal(s.cards.length, 1);
      assert.ok(s.cards[0].stubs.some((st) => st.target_id === "use_sqlite" && st.direction));
    }],
    ["query", { type: "question", flags: ["open"] }, (s) => assert.deepEqual(s.cards.map((c) => c.id), ["which_index"])],
    ["resolve", { name: "use sqlite" }, (s) => assert.deepEqual(s, { space_id: "team/notes", name: "use sqlite", match: "exact", names: ["Use SQLite"] })],
    ["resolve", { name: "Use SQLit" }, (s) => assert.equal(s.match, "similar")],
    ["resolve", { name: " Brand new " }, (s) => assert.deepEqual(s.names, ["Brand new"])],
    ["commit", { entity: "Ship weekly", type: "decision", body: "We ship every week." }, (s) => {
      assert.equal(s.outcome, "gated");
      assert.equal(s.gate, "needs_parent");
      assert.match(s.proposal_id, /^[0-9a-f]{12}$/);
      assert.equal(s.commit, null);
    }],
    ["commit", { entity: "Index with FTS5", type: "decision", endeavor: "Atlas", body: "Built in.",
      parents: [{ role: "closes", target: "Which index" }] }, (s) => {
      assert.equal(s.outcome, "committed");
      assert.match(s.commit, /^[0-9a-f]{7,40}$/);
      assert.equal(s.gate, null);
      assert.equal(s.endeavor, "Atlas");
      assert.deepEqual(s.edges, [{ role: "derived-from", target: "Atlas" }, { role: "closes", target: "Which index" }]);
    }],
    ["rename", { entity: "Index with FTS5", to: "Index with SQLite FTS5" }, (s) => {
      assert.equal(s.outcome, "renamed");
      assert.equal(s.to, "Index with SQLite FTS5");
    }],
    ["status", {}, (s) => {
      assert.equal(s.space_id, "team/notes");
      assert.match(s.head_sha, /^[0-9a-f]{40}$/);
      assert.equal(typeof s.commit_count, "number");
    }],
    ["whoami", {}, (s, text) => {
      assert.equal(s.user_name, "Ann Lee");
      assert.equal(s.active_space, "team/notes");
      assert.equal(s.checked_out, null);
      assert.ok(text.includes(`ZEPHOL ID: ◈ ${s.fingerprint} `), text);
    }],
    ["spaces", {}, (s) => assert.deepEqual(s.spaces, [
      { id: "soul-bo", active_in_app: false, checked_out: false, soul: true },
      { id: "team/notes", active_in_app: true, checked_out: false, soul: false },
    ])],
    ["checkout", { space: "team/notes" }, null],
    // sync declares no schema; its structured content is the whole result record.
    ["sync", {}, (s, text) => {
      assert.equal(s.mode, "sync");
      assert.equal(s.result.status, "no_remote");
      assert.ok(text.startsWith("[sync:sync] {\"status\":\"no_remote\""), text);
    }],
  ];
  const seen = new Set();
  for (const [name, args, check] of calls) {
    const r = await client.callTool({ name, arguments: args });
    seen.add(name);
    const text = r.content.map((c) => c.text).join("");
    assert.equal(r.content.length, 1, name);
    if (!check) {
      assert.equal(r.structuredContent, undefined, name);
      continue;
    }
    assert.equal(r.isError, false, `${name}: ${text}`);
    assert.ok(text.length > 0, name);
    check(r.structuredContent, text);
  }
  const { tools } = await client.listTools();
  assert.deepEqual([...seen].sort(), tools.map((t) => t.name).sort());
});

test("failures are flagged errors with their text and no structured content", async () => {
  for (const [name, args, text] of [
    ["find", { query: "x", space_id: "nope" }, /^\[ERROR\] Space 'nope' not found/],
    ["find", { query: "x", k: "five" }, /^\[ERROR\] \w+: 'k' must be a number/],
    ["commit", { entity: "" }, /^\[ERROR\] entity is required$/],
  ]) {
    const r = await client.callTool({ name, arguments: args });
    assert.equal(r.isError, true, name);
    assert.equal(r.structuredContent, undefined, name);
    assert.match(r.content[0].text, text);
  }
});

test("resources: the spaces, and each entity as card text and JSON", async () => {
  const { resources } = await client.listResources();
  assert.deepEqual(resources.map((r) => [r.uri, r.name]), [
    ["zephol://space/soul-bo", "soul-bo"], ["zephol://space/team%2Fnotes", "team/notes"],
  ]);
  assert.ok(resources.every((r) => r.description && r.mimeType === "text/plain"));
  const space = await client.readResource({ uri: "zephol://space/team%2Fnotes" });
  assert.match(space.contents[0].text, /Slow import/);
  assert.match(space.contents[0].text, /team\/notes/);

  const { resourceTemplates } = await client.listResourceTemplates();
  assert.deepEqual(resourceTemplates.map((t) => t.uriTemplate), ["zephol://entity/{entity_id}", "zephol://entity/{entity_id}/json"]);

  const card = await client.readResource({ uri: "zephol://entity/use_sqlite" });
  assert.equal(card.contents[0].mimeType, "text/plain");
  assert.match(card.contents[0].text, /^\* Use SQLite  \(decision\)\n  why: fast local storage without a server\n/);
  // A name works as well as an id; a Hangul id survives the percent-encoding.
  const json = await client.readResource({ uri: `zephol://entity/${encodeURIComponent("Ann Lee")}/json` });
  const ann = JSON.parse(json.contents[0].text);
  assert.equal(ann.id, "ann_lee");
  assert.equal(ann.fields.role, "founder");
  const hangul = await client.readResource({ uri: `zephol://entity/${encodeURIComponent("김민수")}` });
  assert.match(hangul.contents[0].text, /^@ 김민수  \(person\)\n  role: designer/);

  // A "/" in an id travels percent-encoded.
  const ci = await client.readResource({ uri: "zephol://entity/ci%2Fcd_pipeline/json" });
  assert.equal(JSON.parse(ci.contents[0].text).label, "CI/CD pipeline");

  for (const uri of ["zephol://entity/nobody", "zephol://space/ghost", "zephol://entity/%zz", "other://x",
    "zephol://entity/ci/cd_pipeline", "zephol://entity/"]) {
    await assert.rejects(client.readResource({ uri }), (e) => e.code === -32002, uri);
  }

  const done = await client.complete({ ref: { type: "ref/resource", uri: "zephol://entity/{entity_id}" },
    argument: { name: "entity_id", value: "U" } });
  assert.deepEqual(done.completion.values, ["use_sqlite"]);
});

test("resources follow this session's checked-out space", async () => {
  const other = await connect(ctx.env);
  try {
    await other.callTool({ name: "checkout", arguments: { space: "soul-bo" } });
    await assert.rejects(other.readResource({ uri: "zephol://entity/atlas" }), (e) => e.code === -32002);
    // The first session still follows the app's active space.
    const atlas = await client.readResource({ uri: "zephol://entity/atlas" });
    assert.match(atlas.contents[0].text, /^◈ Atlas  \(project\)/);
  } finally {
    await other.close();
  }
});

test("a commit that moves the head tells the client the resources changed; a read does not", async () => {
  let changed = 0;
  client.setNotificationHandler(ResourceListChangedNotificationSchema, () => { changed++; });
  const settle = () => client.ping();  // the notice comes before the answer; a ping after it flushes the order
  await client.callTool({ name: "find", arguments: { query: "Atlas" } });
  await client.callTool({ name: "commit", arguments: { entity: "Lone thought", type: "decision", body: "x" } });  // gated
  await settle();
  assert.equal(changed, 0);
  await client.callTool({ name: "commit", arguments: { entity: "Carl Ode", type: "person", body: "Reviews the index." } });
  await settle();
  assert.equal(changed, 1);
  await client.callTool({ name: "checkout", arguments: { space: "soul-bo" } });
  await settle();
  assert.equal(changed, 2);
  await client.callTool({ name: "checkout", arguments: { space: "soul-bo" } });
  await settle();
  assert.equal(changed, 2);
  await client.callTool({ name: "checkout", arguments: { space: "team/notes" } });
});

test("prompts: start asks for recall with the topic, remember_decision leads to commit", async () => {
  const { prompts } = await client.listPrompts();
  assert.deepEqual(prompts.map((p) => p.name), ["start", "remember_decision"]);
  const start = await client.getPrompt({ name: "start", arguments: { topic: "the Atlas launch" } });
  assert.equal(start.messages[0].role, "user");
  assert.match(start.messages[0].content.text, /call the ZEPHOL `recall` tool with the query "the Atlas launch"/);
  const open = await client.getPrompt({ name: "start", arguments: {} });
  assert.match(open.messages[0].content.text, /`recall` tool with an empty query/);

  const decision = await client.getPrompt({ name: "remember_decision", arguments: {
    decision: "Ship on Fridays", why: "fewer conflicts", project: "Atlas", closes: "Which day",
  } });
  const text = decision.messages[0].content.text;
  assert.match(text, /Call `resolve` for "Ship on Fridays", "Atlas", "Which day"/);
  const args = JSON.parse(text.slice(text.indexOf("{"), text.lastIndexOf("}") + 1));
  assert.deepEqual(args, {
    entity: "Ship on Fridays", type: "decision", endeavor: "Atlas", fields: { why: "fewer conflicts" },
    parents: [{ role: "closes", target: "Which day" }], body: "<one plain sentence of what was decided>",
  });
  await assert.rejects(client.getPrompt({ name: "remember_decision", arguments: { decision: "x" } }), (e) => e.code === -32602);
  await assert.rejects(client.getPrompt({ name: "nope" }), (e) => e.code === -32602);
});
