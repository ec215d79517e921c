import { describe, expect, it } from "vitest";
import type { Thought } from "../engine/types";
import type { EntityRef } from "./entityRef";
import { chipLabels, dueChangeRecord, shownThoughts } from "./thoughtEdits";

const host: EntityRef = { id: "alpha", label: "Alpha", type: "project", sigil: "◈", references: 1 };
const thought = (id: string, extra: Partial<Thought> = {}): Thought => ({
  id,
  type: "todo",
  body: "Ship it",
  author: "ann",
  at: "2025-01-01T00:00:00Z",
  status: "todo",
  due: "2025-02-01",
  mentions: [],
  then: [],
  ...extra,
});

describe("thought edits", () => {
  it("a due change keeps id, author and status, and clearing leaves due= out", () => {
    const set = dueChangeRecord(thought("alpha.t1"), host, "2025-03-04", "2025-01-05T00:00:00Z");
    expect(set.ok && set.record.body).toBe(
      '@@todo on="Alpha" by=ann at=2025-01-05T00:00:00Z status=todo due=2025-03-04 id=alpha.t1\nShip it\n@@\n',
    );
    const cleared = dueChangeRecord(thought("alpha.t1"), host, "", "2025-01-05T00:00:00Z");
    expect(cleared.ok && cleared.record.body).not.toContain("due=");
  });

  it("chip labels come out once each, in order", () => {
    expect(chipLabels("@[[Ann Lee]] met @[[Bob]] and @[[Ann Lee]]")).toEqual(["Ann Lee", "Bob"]);
  });

  it("shows pending thoughts until the graph has them, and pending statuses over real ones", () => {
    const real = [thought("a"), thought("b")];
    const shown = shownThoughts(real, [thought("a"), thought("c")], { b: "done" });
    expect(shown.map((t) => `${t.id}:${t.status}`)).toEqual(["c:todo", "a:todo", "b:done"]);
  });
});
