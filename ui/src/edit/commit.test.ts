import { describe, expect, it } from "vitest";
import { createEngineClient } from "../engine/client";
import { createFakeShell } from "../shell/fake";
import { commitAll } from "./commit";
import type { Rendered } from "./operations";

const rec = (subject: string): Rendered => ({
  ok: true,
  record: { subject, headers: { "ZCP-Type": "progress_update" }, body: "x\n" },
});

function setup(failOn?: string) {
  const shell = createFakeShell({
    "space.commit": (p) => {
      if (p.subject === failOn) throw new Error("failed to lock file");
      return { sha: String(p.subject), warnings: [] };
    },
  });
  let captured = 0;
  window.addEventListener("zephol:captured", () => captured++);
  return { shell, engine: createEngineClient(shell), captured: () => captured };
}

describe("commitAll", () => {
  it("commits in order into the named space and announces once", async () => {
    const { shell, engine, captured } = setup();
    const out = await commitAll(engine, [rec("a"), rec("b")], "ann/me");
    expect(out.ok).toBe(true);
    expect(shell.calls.map((c) => [c.params.subject, c.params.space_id])).toEqual([
      ["a", "ann/me"],
      ["b", "ann/me"],
    ]);
    expect(captured()).toBe(1);
  });

  it("stops at the first failure with the engine's message; earlier commits stay", async () => {
    const { shell, engine } = setup("b");
    const out = await commitAll(engine, [rec("a"), rec("b"), rec("c")]);
    expect(out).toMatchObject({ ok: false, message: "failed to lock file", done: 1 });
    expect(shell.calls.map((c) => c.params.subject)).toEqual(["a", "b"]);
  });

  it("sends nothing when one operation of the gesture fails its checks", async () => {
    const { shell, engine } = setup();
    const out = await commitAll(engine, [rec("a"), { ok: false, message: "Name can't be empty" }]);
    expect(out).toMatchObject({ ok: false, message: "Name can't be empty", done: 0 });
    expect(shell.calls).toEqual([]);
  });
});
