import {
  act,
  cleanup,
  configure,
  fireEvent,
  render,
  screen,
  waitFor,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createEngineClient } from "../engine/client";
import { createFakeShell, type FakeShell } from "../shell/fake";
import { App } from "./App";

configure({ asyncUtilTimeout: 10_000 });

// The page's engine client, over an in-memory shell this test controls.
const holder = { shell: createFakeShell({}, {}, true) };
const engine = createEngineClient(holder.shell);

function engineMethods(shell: FakeShell, up: { value: boolean }) {
  const guard = <T,>(v: T) => {
    if (!up.value) throw new Error("sidecar not running");
    return v;
  };
  Object.assign(shell.methods, {
    "space.list": () => guard([{ space_id: "ann/me", name: "ann/me", is_active: true }]),
    "space.status": () => guard({ space_id: "ann/me", commit_count: 7 }),
    "config.get_identity": () => guard({ user_id: "ann", user_name: "Ann" }),
  });
}

describe("interface frame", () => {
  const up = { value: true };

  beforeEach(() => {
    up.value = true;
    localStorage.clear();
    engineMethods(holder.shell, up);
  });
  afterEach(() => cleanup());

  it("runs, shows the engine-down screen on sidecar-down, and comes back on Try again", async () => {
    render(<App engine={engine} />);
    expect(await screen.findByTestId("header-space")).toHaveProperty(
      "textContent",
      "ann/Your mind",
    );
    expect((await screen.findByTestId("commit-count")).textContent).toContain("7 commits");

    up.value = false;
    act(() => holder.shell.emit("sidecar-down"));
    expect(await screen.findByText("The memory engine didn't start")).toBeTruthy();
    expect(screen.getByText("Nothing is lost — your vaults are safe on disk")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: /Try again/ }));
    expect(await screen.findByTestId("engine-down")).toBeTruthy();

    up.value = true;
    fireEvent.click(screen.getByRole("button", { name: /Try again/ }));
    expect(await screen.findByTestId("header-space")).toHaveProperty(
      "textContent",
      "ann/Your mind",
    );
  });

  it("navigates with g, but types it in a field", async () => {
    render(<App engine={engine} />);
    await screen.findByTestId("header-space");
    fireEvent.keyDown(window, { key: "g" });
    expect(await screen.findByTestId("screen-map")).toBeTruthy();
    expect(window.location.pathname).toBe("/map");

    const input = document.createElement("input");
    document.getElementById("zp-view")!.append(input);
    input.focus();
    fireEvent.keyDown(input, { key: "d" });
    expect(window.location.pathname).toBe("/map");
    fireEvent.keyDown(window, { key: "d" });
    expect(await screen.findByTestId("screen-today")).toBeTruthy();
  });

  it("the commit counter follows a capture", async () => {
    render(<App engine={engine} />);
    expect((await screen.findByTestId("commit-count")).textContent).toContain("7 commits");
    holder.shell.methods["space.status"] = () => ({ space_id: "ann/me", commit_count: 9 });
    act(() => window.dispatchEvent(new CustomEvent("zephol:captured")));
    await waitFor(() =>
      expect(screen.getByTestId("commit-count").textContent).toContain("9 commits"),
    );
  });
});
