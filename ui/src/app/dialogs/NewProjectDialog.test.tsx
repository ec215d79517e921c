import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { createEngineClient } from "../../engine/client";
import { EngineProvider } from "../../engine/EngineProvider";
import { createFakeShell, type MethodHandler } from "../../shell/fake";
import { AppProvider, useApp } from "../AppContext";
import { NewProjectDialog } from "./NewProjectDialog";

configure({ asyncUtilTimeout: 10_000 });

function Harness() {
  const app = useApp();
  if (app.dialog === "newProject") return <NewProjectDialog />;
  return (
    <button type="button" onClick={() => app.openDialog("newProject")} data-testid="open">
      {app.activeSpaceId ?? ""}
    </button>
  );
}

async function mount(commit: MethodHandler, more: Record<string, MethodHandler> = {}) {
  const shell = createFakeShell({
    "space.list": () => [{ space_id: "ann/me", name: "ann/me", is_active: true }],
    "space.status": () => ({ space_id: "ann/me", commit_count: 1 }),
    "config.get_identity": () => ({ user_id: "ann" }),
    "space.commit_structured": commit,
    ...more,
  });
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <AppProvider>
        <Harness />
      </AppProvider>
    </EngineProvider>,
  );
  await waitFor(() => expect(screen.getByTestId("open").textContent).toBe("ann/me"));
  fireEvent.click(screen.getByTestId("open"));
  return shell;
}

afterEach(() => cleanup());

describe("new-project dialog", () => {
  it("sends the trimmed name, the chosen status and the summary as body", async () => {
    const shell = await mount(() => ({ sha: "abc", entity_id: "atlas" }));
    fireEvent.change(screen.getByTestId("new-project-name"), { target: { value: "  Atlas " } });
    fireEvent.change(screen.getByPlaceholderText("Add a short summary… (optional)"), {
      target: { value: " The launch " },
    });
    fireEvent.click(screen.getByRole("button", { name: "paused" }));
    fireEvent.keyDown(screen.getByTestId("new-project-name"), { key: "Enter" });
    await waitFor(() => expect(screen.queryByTestId("new-project-dialog")).toBeNull());
    const call = shell.calls.find((c) => c.method === "space.commit_structured");
    expect(call?.params).toEqual({
      entity: "Atlas",
      type: "project",
      fields: { status: "paused" },
      body: "The launch",
      space_id: "ann/me",
    });
  });

  it("stays open with the engine's message when the commit fails", async () => {
    await mount(() => {
      throw new Error("Name can't be empty");
    });
    fireEvent.change(screen.getByTestId("new-project-name"), { target: { value: "Atlas" } });
    fireEvent.click(screen.getByTestId("new-project-create"));
    await waitFor(() =>
      expect(screen.getByTestId("new-project-message").textContent).toBe("Name can't be empty"),
    );
    expect(screen.getByTestId("new-project-dialog")).toBeTruthy();
  });

  it("warns before a name that already exists is merged into it", async () => {
    await mount(() => ({ sha: "abc", entity_id: "atlas" }), {
      "graph.data": () => ({ nodes: [{ id: "atlas", label: "Atlas", type: "project" }] }),
    });
    fireEvent.change(screen.getByTestId("new-project-name"), { target: { value: "atlas" } });
    await waitFor(() =>
      expect(screen.getByTestId("new-project-message").textContent).toMatch(
        /“Atlas” already exists/,
      ),
    );
    expect(screen.getByTestId("new-project-create").textContent).toBe("Add to the existing one");
    fireEvent.change(screen.getByTestId("new-project-name"), { target: { value: "Beacon" } });
    expect(screen.getByTestId("new-project-message").textContent).toBe("");
  });
});
