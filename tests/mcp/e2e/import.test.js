// A memory file of 10,000 entities imported with `zephol-sidecar import`, then read back by
// an AI tool: find and recall through the official MCP SDK client.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { makeRoot, answered, connect, call, sidecar } from "./harness.js";

const N = 10000;
const SPACE = "team/imported";
let ctx;
let client;
let imported;

function memoryFile(file) {
  const lines = [];
  for (let i = 0; i < N; i++) {
    lines.push(JSON.stringify({
      type: "entity", name: `Member ${i}`, entityType: i % 2 ? "Person" : "project",
      observations: [`Badge code BX${i}Q`, `Joined in year ${2000 + (i % 25)}`],
    }));
    lines.push(JSON.stringify({ type: "relation", from: `Member ${i}`, to: `Member ${(i * 7 + 1) % N}`, relationType: "mentors" }));
  }
  writeFileSync(file, lines.join("\n") + "\n");
}

before(async () => {
  ctx = makeRoot();
  await answered(ctx.env, [{ method: "space.create", params: { space_id: SPACE } }]);
  const file = path.join(ctx.root, "memory.jsonl");
  memoryFile(file);
  imported = spawnSync(sidecar, ["import", file, "--space", SPACE], { env: ctx.env, encoding: "utf8" });
  client = await connect(ctx.env);
});

after(async () => {
  await client?.close();
  ctx?.cleanup();
});

test("the command line imports every entity in commits of 1,000 and reports progress", () => {
  assert.equal(imported.status, 0, imported.stderr);
  assert.match(imported.stdout, /added: +10000 new entities, 0 with new facts, 10000 relations/);
  assert.match(imported.stdout, /commits: +10 commit\(s\)/);
  assert.match(imported.stderr, /import: committed [0-9a-f]{8}: 10,000 of 10,000 entities/);
});

test("find reaches an imported entity by its observation", async () => {
  const found = await call(client, "find", { query: "BX4242Q", space_id: SPACE });
  assert.match(found, /Member 4242/);
});

test("recall shows an imported entity with its relations", async () => {
  const facts = await call(client, "recall_facts", { entity: "Member 4242", space_id: SPACE });
  assert.match(facts, /Badge code BX4242Q/);
  const recalled = await call(client, "recall", { query: "Member 4242", space_id: SPACE });
  assert.match(recalled, /Member 4242/);
  assert.match(recalled, /→ mentors\s+Member 9695/); // 4242 * 7 + 1 mod 10,000
  assert.match(recalled, /Badge code BX4242Q/);
});
