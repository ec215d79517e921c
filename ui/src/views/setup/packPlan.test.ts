import { describe, expect, it } from "vitest";
import type { Rendered } from "../../edit/operations";
import { customEdges, effectiveTypes } from "../../edit/schema";
import type { GraphData } from "../../engine/types";
import { applyPlan, newTypeCount, packPlan } from "./packPlan";
import { IDENTITY_PACK, SCHEMA_PACKS } from "./schemaPacks";

/** Folds committed schema records into graph data the way the reader would. */
function fold(graph: GraphData, rendered: readonly Rendered[]): GraphData {
  const fields: Record<string, Record<string, string>> = { ...graph.entity_fields };
  for (const r of rendered) {
    if (!r.ok) continue;
    const [head, ...lines] = r.record.body.trim().split("\n");
    const id = head.slice(2, -2);
    fields[id] = { ...fields[id] };
    for (const l of lines) {
      const m = /^>>([^:]+): (.*)$/.exec(l);
      if (m) fields[id][m[1]] = m[2];
    }
  }
  return { ...graph, entity_fields: fields };
}

const emptyGraph = { nodes: [], edges: [], entity_fields: {} } as unknown as GraphData;

async function run(graph: GraphData) {
  const plan = packPlan(IDENTITY_PACK, effectiveTypes(graph), customEdges(graph));
  const sent: Rendered[] = [];
  const done: number[] = [];
  const outcome = await applyPlan(
    plan,
    async (r) => void sent.push(r),
    (n) => done.push(n),
  );
  return { plan, sent, done, outcome };
}

describe("schema pack plan", () => {
  it("writes nothing the second time, and done still reaches the total", async () => {
    const first = await run(emptyGraph);
    // "person" is built in, so it is skipped from the start.
    expect(first.sent.map((r) => r.ok && r.record.subject)).toEqual([
      "Schema · role",
      "Schema · skill",
      "Schema · value",
      "Schema · interest",
      "Schema · place",
      "Schema · org",
      "Schema · edge · plays",
      "Schema · edge · has_skill",
      "Schema · edge · values",
      "Schema · edge · interested_in",
      "Schema · edge · works_at",
      "Schema · edge · knows",
      "Schema · edge · located_in",
    ]);
    const second = await run(fold(emptyGraph, first.sent));
    expect(second.sent).toEqual([]);
    expect(second.outcome).toEqual({ ok: true, written: 0 });
    expect(second.done.at(-1)).toBe(14);
    expect(newTypeCount(IDENTITY_PACK, effectiveTypes(fold(emptyGraph, first.sent)))).toBe(0);
  });

  it("writes the layer and the edge's ends", async () => {
    const { sent } = await run(emptyGraph);
    const body = (subject: string) =>
      sent.map((r) => (r.ok ? r.record : null)).find((r) => r?.subject === subject)?.body;
    expect(body("Schema · value")).toBe(
      "[[_type_value]]\n>>label: Value\n>>sigil: ♦\n>>color: #a78bfa\n>>layer: knowing\n>>description: A principle or belief\n",
    );
    expect(body("Schema · edge · located_in")).toContain(">>from: org, person\n>>to: place\n");
  });

  it("stops at a failed commit and keeps what was sent", async () => {
    const plan = packPlan(IDENTITY_PACK, effectiveTypes(emptyGraph), []);
    let calls = 0;
    const done: number[] = [];
    const outcome = await applyPlan(
      plan,
      async () => {
        if (++calls === 3) throw new Error("disk full");
      },
      (n) => done.push(n),
    );
    expect(outcome).toEqual({ ok: false, message: "disk full" });
    expect(done).toEqual([1, 2, 3]);
  });

  it("has nine packs whose every type and edge passes the edit checks", () => {
    expect(SCHEMA_PACKS.map((p) => p.id)).toEqual([
      "identity",
      "researcher",
      "academic",
      "founder",
      "stock",
      "student",
      "economy",
      "military",
      "detective",
    ]);
    for (const pack of SCHEMA_PACKS) {
      for (const step of packPlan(pack, [], [])) {
        expect(step.rendered?.ok, `${pack.id} ${step.key}`).toBe(true);
      }
      for (const t of pack.types) expect(t.description, `${pack.id} ${t.key}`).not.toBe("");
      for (const e of pack.edges) expect(e.description, `${pack.id} ${e.key}`).not.toBe("");
    }
  });
});
