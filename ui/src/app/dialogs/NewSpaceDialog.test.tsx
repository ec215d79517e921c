import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createEngineClient } from "../../engine/client";
import { EngineProvider } from "../../engine/EngineProvider";
import { createFakeShell, type MethodHandler } from "../../shell/fake";
import { AppProvider, useApp } from "../AppContext";
import { NewSpaceDialog } from "./NewSpaceDialog";

configure({ asyncUtilTimeout: 10_000 });

function Harness() {
  const app = useApp();
  if (app.dialog === "newSpace") return <NewSpaceDialog />;
  return (
    <button type="button" onClick={() => app.openDialog("newSpace")} data-testid="open">
      {app.activeSpaceId ?? ""}
    </button>
  );
}

async function mount(create: MethodHandler) {
  const shell = createFakeShell({
    "space.list": () => [{ space_id: "me/me", name: "me/me", is_active: true }],
    "space.status": () => ({ space_id: "me/me", commit_count: 1 }),
    "config.get_identity": () => ({ user_id: "me" }),
    "space.create": create,
    "config.set_active_space": (p) => p.space_id,
  });
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <AppProvider>
        <Harness />
      </AppProvider>
    </EngineProvider>,
  );
  await waitFor(() => expect(screen.getByTestId("open").textContent).toBe("me/me"));
  fireEvent.click(screen.getByTestId("open"));
  return shell;
}

const nameField = () => screen.getByPlaceholderText("My memory");

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("new-space dialog", () => {
  it("refuses a name with no Latin letter or digit and sends nothing", async () => {
    const shell = await mount(() => ({ space_id: "x", path: "/x" }));
    fireEvent.change(nameField(), { target: { value: "연구 노트" } });
    fireEvent.keyDown(nameField(), { key: "Enter" });
    await screen.findByText("Give it a name");
    expect(shell.calls.some((c) => c.method === "space.create")).toBe(false);
  });

  it("creates the space under the user's id and makes it active", async () => {
    const shell = await mount((p) => ({ space_id: p.space_id, path: "/x" }));
    await waitFor(() =>
      expect(shell.calls.some((c) => c.method === "config.get_identity")).toBe(true),
    );
    fireEvent.change(nameField(), { target: { value: " My Research!! 2024 " } });
    expect(screen.getByText("id: me/my-research-2024")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Create Space" }));
    await waitFor(() =>
      expect(shell.calls.find((c) => c.method === "config.set_active_space")?.params).toEqual({
        space_id: "me/my-research-2024",
      }),
    );
    expect(shell.calls.find((c) => c.method === "space.create")?.params).toEqual({
      space_id: "me/my-research-2024",
      name: "My Research!! 2024",
    });
  });

  it("keeps the inputs and offers Try again when creation fails", async () => {
    let n = 0;
    const shell = await mount(() => {
      if (++n === 1) throw new Error("Space already exists");
      return { space_id: "me/work", path: "/x" };
    });
    fireEvent.change(nameField(), { target: { value: "Work" } });
    fireEvent.click(screen.getByRole("button", { name: "Create Space" }));
    await screen.findByText("Couldn't create the Space");
    expect((nameField() as HTMLInputElement).value).toBe("Work");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() =>
      expect(shell.calls.filter((c) => c.method === "space.create")).toHaveLength(2),
    );
  });
});
