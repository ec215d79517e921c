import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { MemoryRouter } from "react-router-dom";
import { AppProvider } from "../../../app/AppContext";
import { NavProvider } from "../../../app/NavContext";
import { createEngineClient } from "../../../engine/client";
import { EngineProvider } from "../../../engine/EngineProvider";
import type { GraphData, Thought } from "../../../engine/types";
import { createFakeShell, type MethodHandler } from "../../../shell/fake";
import { ThoughtPage } from "./ThoughtPage";

const thought = (id: string, body: string, then: string[] = []): Thought => ({
  id,
  type: "note",
  body,
  author: "ann",
  at: "2025-01-01T00:00:00.000Z",
  status: "",
  due: "",
  mentions: [],
  then,
});

const graph: GraphData = {
  nodes: [
    { id: "alpha", label: "Alpha", type: "project", sigil: "◈", references: 1 },
    { id: "bob", label: "Bob", type: "person", sigil: "@", references: 1 },
  ],
  entity_thinks: {
    alpha: [
      thought("alpha.t1", "Root idea\nthen> alpha.t2", ["alpha.t2"]),
      thought("alpha.t2", "Middle with @[[Bob]]\nmore\nthen> alpha.t3", ["alpha.t3"]),
      thought("alpha.t3", "Leaf idea"),
    ],
  },
};

function show(id: string | null, commit: MethodHandler = () => ({ sha: "abcd1234" })) {
  const shell = createFakeShell({
    "space.list": () => [{ space_id: "ann/me", name: "ann/me", is_active: true }],
    "space.status": () => ({ space_id: "ann/me" }),
    "config.get_identity": () => ({ user_id: "ann" }),
    "graph.data": () => graph,
    "space.commit": commit,
  });
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <AppProvider>
        <MemoryRouter>
          <NavProvider>
            <ThoughtPage id={id} />
          </NavProvider>
        </MemoryRouter>
      </AppProvider>
    </EngineProvider>,
  );
  return shell;
}

afterEach(() => cleanup());

describe("thought page", () => {
  it.each([
    [null, "No thought selected"],
    ["alpha.t404", "Thought not found (it may have moved)."],
  ])("id %j shows %j", async (id, text) => {
    show(id);
    expect(await screen.findByText(text)).toBeTruthy();
  });

  it("shows lineage both ways, and an edit keeps chips and then> lines", async () => {
    const shell = show("alpha.t2");
    expect((await screen.findByTestId("thought-title")).textContent).toBe("Middle with @Bob");
    expect(screen.getByTestId("lineage-from").textContent).toContain("Root idea");
    expect(screen.getByTestId("lineage-then").textContent).toContain("Leaf idea");
    expect(screen.getByTestId("thought-host").textContent).toBe("Alpha");

    fireEvent.click(screen.getByTestId("thought-edit"));
    expect(screen.getByTestId("thought-edit-title")).toHaveProperty("value", "Middle with @Bob");
    fireEvent.change(screen.getByTestId("thought-edit-detail"), {
      target: { value: "more, edited" },
    });
    fireEvent.click(screen.getByTestId("thought-edit-save"));
    await waitFor(() =>
      expect(shell.calls.filter((c) => c.method === "space.commit")).toHaveLength(1),
    );
    const body = String(shell.calls.find((c) => c.method === "space.commit")!.params.body);
    expect(body).toMatch(/^@@note on="Alpha" by=ann at=\S+ id=alpha\.t2\n/);
    expect(body).toContain("\nMiddle with @[[Bob]]\nmore, edited\nthen> alpha.t3\n@@\n");
  });

  it("keeps the editor open with the engine's message when the edit fails", async () => {
    show("alpha.t3", () => {
      throw new Error("disk full");
    });
    fireEvent.click(await screen.findByTestId("thought-edit"));
    fireEvent.change(screen.getByTestId("thought-edit-title"), {
      target: { value: "Leaf, sharper" },
    });
    fireEvent.click(screen.getByTestId("thought-edit-save"));
    expect((await screen.findByTestId("thought-error")).textContent).toBe(
      "Couldn't save · disk full",
    );
    expect(screen.getByTestId("thought-edit-title")).toHaveProperty("value", "Leaf, sharper");
  });
});
