import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { createEngineClient } from "../../engine/client";
import { EngineProvider } from "../../engine/EngineProvider";
import type { Thought } from "../../engine/types";
import type { EntityRef } from "../../edit/entityRef";
import { createFakeShell, type MethodHandler } from "../../shell/fake";
import { ThoughtLists } from "./ThoughtLists";

const host: EntityRef = { id: "alpha", label: "Alpha", type: "project", sigil: "◈", references: 2 };
const todo = (id: string, status: string, at: string): Thought => ({
  id,
  type: "todo",
  body: `Task ${id}`,
  author: "ann",
  at,
  status,
  due: "",
  mentions: [],
  then: [],
});
const thoughts: Thought[] = [
  todo("alpha.t1", "todo", "2025-01-01T00:00:00Z"),
  todo("alpha.t2", "doing", "2025-01-02T00:00:00Z"),
  { ...todo("alpha.t3", "", "2025-01-03T00:00:00Z"), type: "note", body: "Just a note" },
];

function setup(commit: MethodHandler) {
  const shell = createFakeShell({ "space.commit": commit });
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <ThoughtLists
        thoughts={thoughts}
        host={host}
        spaceId="ann/me"
        onOpen={() => {}}
        initialView="board"
      />
    </EngineProvider>,
  );
  return shell;
}

const lane = (name: string) => screen.getByTestId(`lane-${name}`);
const inLane = (name: string, id: string) =>
  !!lane(name).querySelector(`[data-thought-id="${id}"]`);

afterEach(() => cleanup());

describe("thought board", () => {
  it("moves a to-do at once and puts it back with the engine's message when the commit fails", async () => {
    let fail: (e: Error) => void = () => {};
    const shell = setup(() => new Promise((_, reject) => (fail = reject)));
    expect(screen.getByTestId("board-others").textContent).toBe("1 other thought is not a to-do");
    fireEvent.click(screen.getByTestId("status-alpha.t1"));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Done" }));
    expect(inLane("done", "alpha.t1")).toBe(true);
    await waitFor(() => expect(shell.calls).toHaveLength(1));
    const body = String(shell.calls[0].params.body);
    expect(body).toMatch(/^@@todo on="Alpha" by=ann at=\S+ status=done id=alpha\.t1\n/);

    await act(async () => fail(new Error("index locked")));
    expect(inLane("todo", "alpha.t1")).toBe(true);
    expect(screen.getByTestId("thought-error").textContent).toContain(
      "Couldn't change the status · index locked",
    );
  });

  it("shows a captured thought before its commit returns and drops it when withdrawn", async () => {
    setup(() => ({ sha: "abcd1234" }));
    const detail = { host: "alpha", thought: todo("alpha.t9", "todo", new Date().toISOString()) };
    act(() => {
      window.dispatchEvent(new CustomEvent("zephol:think-optimistic", { detail }));
    });
    expect(inLane("todo", "alpha.t9")).toBe(true);
    act(() => {
      window.dispatchEvent(new CustomEvent("zephol:think-optimistic-remove", { detail }));
    });
    expect(inLane("todo", "alpha.t9")).toBe(false);
  });
});
