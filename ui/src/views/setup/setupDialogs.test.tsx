import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppProvider, useApp, type DialogId } from "../../app/AppContext";
import { createEngineClient } from "../../engine/client";
import { EngineProvider } from "../../engine/EngineProvider";
import { createFakeShell, type MethodHandler } from "../../shell/fake";
import { ConnectDialog } from "./ConnectDialog";
import { SetupForm } from "./SetupForm";

configure({ asyncUtilTimeout: 10_000 });

function Harness({ open }: { open: DialogId }) {
  const app = useApp();
  if (app.dialog === "connect") return <ConnectDialog />;
  if (app.dialog === "setup") return <SetupForm />;
  return (
    <button type="button" onClick={() => app.openDialog(open)} data-testid="open">
      open {app.activeSpaceId ?? ""}
    </button>
  );
}

async function mount(open: DialogId, methods: Record<string, MethodHandler>) {
  const shell = createFakeShell({
    "space.list": () => [{ space_id: "ann/me", name: "ann/me", is_active: true }],
    "space.status": () => ({ space_id: "ann/me", commit_count: 1 }),
    "config.get_identity": () => ({ user_id: "ann" }),
    ...methods,
  });
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <AppProvider>
        <Harness open={open} />
      </AppProvider>
    </EngineProvider>,
  );
  await waitFor(() => expect(screen.getByTestId("open").textContent).toContain("ann/me"));
  fireEvent.click(screen.getByTestId("open"));
  return shell;
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("connection dialog", () => {
  it("drops the stale note of a tool connected here and says to restart it", async () => {
    let cursor = { tool_name: "cursor", installed: true, connected: false, stale: true };
    const shell = await mount("connect", {
      "connect.detect_all": () => ({
        tools: [cursor, { tool_name: "claude-code", installed: false, connected: null }],
      }),
      "connect.inject": () => {
        cursor = { ...cursor, connected: false, stale: true };
        return "[OK] cursor configured!";
      },
    });
    const row = await screen.findByTestId("tool-cursor");
    expect(row.textContent).toContain("Stale config");
    fireEvent.click(screen.getByRole("button", { name: "Reconnect" }));
    await waitFor(() =>
      expect(screen.getByTestId("tool-cursor").textContent).toContain(
        "Config written — please restart Cursor",
      ),
    );
    expect(screen.getByTestId("tool-cursor").textContent).not.toContain("Stale config");
    expect(screen.getByTestId("tool-claude-code").textContent).toContain("Set up in your terminal");
    expect(shell.calls.filter((c) => c.method === "connect.detect_all")).toHaveLength(2);
  });

  it("shows an answer the injector could not act on as a failure, and Try again repeats it", async () => {
    const shell = await mount("connect", {
      "connect.detect_all": () => ({
        tools: [{ tool_name: "vscode", installed: true, connected: false, stale: false }],
      }),
      "connect.inject": () => "[!] VS Code was not configured: settings.json is not plain JSON",
    });
    fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
    await screen.findByText("Couldn't write the connection config");
    expect(screen.getByTestId("tool-vscode").textContent).not.toContain("Config written");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() =>
      expect(shell.calls.filter((c) => c.method === "connect.inject")).toHaveLength(2),
    );
  });
});

describe("setup form", () => {
  it("keeps the form and the commits made when one fails, and marks nothing onboarded", async () => {
    let n = 0;
    const shell = await mount("setup", {
      "config.set_identity": (p) => ({ user_name: p.user_name }),
      "space.commit": () => {
        if (++n === 2) throw new Error("Name can't contain ZMD characters");
        return { sha: `sha${n}` };
      },
    });
    fireEvent.change(await screen.findByTestId("setup-name"), { target: { value: "Ann" } });
    fireEvent.change(screen.getByTestId("setup-projects"), { target: { value: "Atlas\nBeacon" } });
    expect(screen.getByTestId("setup-etch").textContent).toBe("Etch 3");
    fireEvent.click(screen.getByTestId("setup-etch"));
    expect((await screen.findByTestId("setup-error")).textContent).toBe(
      "Name can't contain ZMD characters",
    );
    expect(screen.getByTestId("setup-form")).toBeTruthy();
    const sent = shell.calls.filter((c) => c.method === "space.commit");
    expect(sent.map((c) => [c.params.space_id, c.params.subject])).toEqual([
      ["ann/me", "Profile · Ann"],
      ["ann/me", "Profile · Atlas"],
    ]);
    expect(localStorage.getItem("zephol.onboarded.ann/me")).toBeNull();
    // The typed name becomes the person's name (and commit author) before anything is etched.
    expect(
      shell.calls[shell.calls.findIndex((c) => c.method === "config.set_identity")].params,
    ).toEqual({ user_name: "Ann" });
    expect(shell.calls.findIndex((c) => c.method === "config.set_identity")).toBeLessThan(
      shell.calls.findIndex((c) => c.method === "space.commit"),
    );
  });

  it("Later marks the space onboarded without committing", async () => {
    const shell = await mount("setup", {});
    fireEvent.click(await screen.findByRole("button", { name: "Later" }));
    await waitFor(() => expect(screen.queryByTestId("setup-form")).toBeNull());
    expect(localStorage.getItem("zephol.onboarded.ann/me")).toBe("1");
    expect(shell.calls.some((c) => c.method === "space.commit")).toBe(false);
  });
});
