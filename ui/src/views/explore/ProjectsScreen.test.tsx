import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { MemoryRouter } from "react-router-dom";
import { AppProvider } from "../../app/AppContext";
import { NavProvider } from "../../app/NavContext";
import { createEngineClient } from "../../engine/client";
import { EngineProvider } from "../../engine/EngineProvider";
import { createFakeShell, type MethodHandler } from "../../shell/fake";
import { ProjectsScreen } from "./ProjectsScreen";

function show(commit: MethodHandler) {
  let status = "active";
  const shell = createFakeShell({
    "space.list": () => [{ space_id: "ann/me", name: "ann/me", is_active: true }],
    "space.status": () => ({ space_id: "ann/me" }),
    "config.get_identity": () => ({ user_id: "ann" }),
    "graph.data": () => ({
      nodes: [{ id: "apollo", label: "Apollo", type: "project", sigil: "", references: 2 }],
      entity_fields: { apollo: { status } },
    }),
    "graph.reasoning_endeavors": () => ({
      endeavors: [{ id: "apollo", label: "Apollo", type: "project", status }],
      unfiled: 0,
    }),
    "graph.project_reasoning": () => ({
      endeavor: { id: "apollo", label: "Apollo", type: "project" },
      nodes: [],
      edges: [],
    }),
    "space.commit_structured": (params) => {
      const out = commit(params);
      status = (params.fields as Record<string, string>).status;
      return out;
    },
  });
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <AppProvider>
        <MemoryRouter initialEntries={["/project?id=apollo"]}>
          <NavProvider>
            <ProjectsScreen />
          </NavProvider>
        </MemoryRouter>
      </AppProvider>
    </EngineProvider>,
  );
  return shell;
}

afterEach(() => cleanup());

describe("project view", () => {
  it("a refused status change says why and keeps the status the engine holds", async () => {
    const shell = show(() => {
      throw new Error("space is locked");
    });
    const menu = (await screen.findByTestId("project-status-menu")) as HTMLSelectElement;
    await waitFor(() => expect(menu.value).toBe("active"));
    fireEvent.change(menu, { target: { value: "paused" } });
    expect((await screen.findByTestId("project-failure")).textContent).toBe(
      "Couldn't save · space is locked",
    );
    expect(menu.value).toBe("active");
    const call = shell.calls.find((c) => c.method === "space.commit_structured");
    expect(call?.params).toMatchObject({
      entity: "Apollo",
      type: "project",
      fields: { status: "paused" },
      override: true,
    });
  });

  it("an accepted status change shows the engine's new status", async () => {
    show(() => ({ sha: "abcd1234", entity_id: "apollo" }));
    const menu = (await screen.findByTestId("project-status-menu")) as HTMLSelectElement;
    await waitFor(() => expect(menu.value).toBe("active"));
    fireEvent.change(menu, { target: { value: "shipped" } });
    await waitFor(() => expect(menu.value).toBe("shipped"));
    expect(screen.queryByTestId("project-failure")).toBeNull();
  });
});
