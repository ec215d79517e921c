// The sharing screens through the whole app over an in-memory shell: the opened-files
// dialog's seal and invite checks, the Packs dialog's failures and the remote's address.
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
import { App } from "../../app/App";
import { createEngineClient } from "../../engine/client";
import { createFakeShell, type FakeShell, type MethodHandler } from "../../shell/fake";

configure({ asyncUtilTimeout: 10_000 });

const SPACE = "ann/me";

function boot(
  methods: Record<string, MethodHandler>,
  commands: Record<string, (args: Record<string, unknown>) => unknown> = {},
): FakeShell {
  let active = SPACE;
  const spaces = [SPACE, "ann/team"];
  const shell = createFakeShell(
    {
      "space.list": () =>
        spaces.map((id) => ({ space_id: id, name: id, is_active: id === active })),
      "config.set_active_space": (p) => (active = String(p.space_id)),
      "space.status": (p) => ({ space_id: p.space_id ?? active, commit_count: 40 }),
      "config.get_identity": () => ({ user_id: "ann", user_name: "Ann" }),
      "graph.reasoning_endeavors": () => ({ endeavors: [] }),
      "space.log": () => [],
      "graph.recall_open": () => ({ cards: [] }),
      "graph.recall_conflicts": () => ({ cards: [] }),
      "crystallization.list": () => ({ items: [], count: 0 }),
      "ai.key_status": () => ({ present: false }),
      "space.remote_status": () => ({ status: "no_remote" }),
      "pack.list": () => ({ packs: [], dir: "/home/ann/.zephol/packs" }),
      ...methods,
    },
    {
      take_pending_souls: () => [],
      cloud_config: () => ({ configured: false, base_url: "", keyring: true, signed_in: false }),
      ...commands,
    },
    true,
  );
  window.history.replaceState(null, "", "/today");
  render(<App engine={createEngineClient(shell)} />);
  return shell;
}

/** Goes to a route once the app runs (start-up lands on the last screen first). */
async function goTo(route: string) {
  await screen.findByTestId("app");
  act(() => {
    window.history.pushState(null, "", route);
    window.dispatchEvent(new PopStateEvent("popstate"));
  });
}

const called = (shell: FakeShell, method: string) => shell.calls.filter((c) => c.method === method);

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("opened files", () => {
  it("waits for the seal, and a broken seal takes a second click", async () => {
    const seal = deferred<object>();
    const shell = boot(
      {
        "pack.verify": () => seal.promise,
        "pack.import_as_space": () => ({ space_id: "soul-team", name: "team" }),
      },
      { take_pending_souls: () => ["/dl/team__20240101-120000.zepholpack"] },
    );
    expect((await screen.findByTestId("opened-name")).textContent).toBe("team");
    const go = screen.getByTestId("opened-go") as HTMLButtonElement;
    expect(go.disabled).toBe(true);
    seal.resolve({ signed: true, valid: false, signed_by: "ab12cd34ef56ab78" });
    await waitFor(() => expect(go.disabled).toBe(false));
    expect(screen.getByTestId("opened-seal").textContent).toContain("SEAL BROKEN");

    fireEvent.click(go);
    expect(go.textContent).toBe("Open anyway");
    expect(called(shell, "pack.import_as_space")).toHaveLength(0);
    fireEvent.click(go);
    await waitFor(() => expect(called(shell, "pack.import_as_space")).toHaveLength(1));
    await waitFor(() => expect(screen.queryByTestId("opened-dialog")).toBeNull());
    expect(called(shell, "config.set_active_space").at(-1)?.params).toEqual({
      space_id: "soul-team",
    });
  });

  it("shows a file handed over twice once, and a failure keeps it on screen", async () => {
    const shell = boot(
      {
        "pack.verify": () => ({ signed: true, valid: true, signed_by: "ab12cd34ef56ab78" }),
        "pack.import_as_space": () => {
          throw new Error("this pack carries no ZMD source");
        },
      },
      { take_pending_souls: () => ["/dl/a.zepholpack"] },
    );
    await screen.findByTestId("opened-dialog");
    shell.emit("soul-file", ["/dl/a.zepholpack"]);
    expect((await screen.findByTestId("opened-seal")).textContent).toBe(
      "✓ sealed by ◈ ab12cd34ef56ab78",
    );
    fireEvent.click(screen.getByTestId("opened-go"));
    expect((await screen.findByTestId("opened-fail")).textContent).toBe(
      "Couldn't open — this pack carries no ZMD source",
    );
    fireEvent.click(screen.getByText("Not now"));
    await waitFor(() => expect(screen.queryByTestId("opened-dialog")).toBeNull());
  });

  it("does not silently join a local space that has another remote", async () => {
    const shell = boot(
      {
        "invite.read": () => ({
          format: "zephol-invite/1",
          space_id: "ann/team",
          name: "ann/team",
          git_url: "https://bo:s3cr@t@git.example/team.git",
        }),
        "space.remote_status": (p) =>
          p.space_id === "ann/team"
            ? { status: "up_to_date", remote: "https://git.example/mine.git" }
            : { status: "no_remote" },
        "space.clone_remote": (p) => ({ space_id: p.space_id, path: "/x" }),
      },
      { take_pending_souls: () => ["/dl/join-team.zepholinvite"] },
    );
    const clash = await screen.findByTestId("opened-clash");
    expect(clash.textContent).toContain("https://git.example/mine.git");
    expect(clash.textContent).toContain("https://git.example/team.git");
    expect(clash.textContent).not.toContain("s3cr");
    expect((screen.getByTestId("opened-clone-id") as HTMLInputElement).value).toBe("ann/team-2");
    fireEvent.click(screen.getByTestId("opened-go"));
    await waitFor(() => expect(called(shell, "space.clone_remote")).toHaveLength(1));
    expect(called(shell, "space.clone_remote")[0].params).toMatchObject({
      space_id: "ann/team-2",
      git_url: "https://bo:s3cr@t@git.example/team.git",
    });
  });
});

describe("Packs dialog", () => {
  it("shows an export failure instead of dropping it", async () => {
    boot(
      {
        "pack.export": () => {
          throw new Error("disk full");
        },
      },
      { native_file_dialog: () => "/home/ann/me.zepholpack" },
    );
    await goTo("/settings/space");
    fireEvent.click(await screen.findByText("Packs", { selector: ".zp-settings-link" }));
    fireEvent.click(await screen.findByTestId("pack-export"));
    expect((await screen.findByTestId("packs-error")).textContent).toBe(
      "Export failed — disk full",
    );
    expect(screen.getByTestId("pack-export").textContent).toBe("Export ann/me → .zepholpack");
  });
});

describe("Packs dialog results", () => {
  const PACK = {
    path: "/home/ann/.zephol/packs/team__20240101-120000.zepholpack",
    filename: "team__20240101-120000.zepholpack",
    name: "team",
    owner: "Bo",
    size: 2048,
    stats: { entities: 12 },
  };

  it("shows the exported pack and opens its folder", async () => {
    const shell = boot(
      {
        "pack.export": (p) => ({
          path: p.out_path,
          filename: "me.zepholpack",
          dir: "/home/ann",
          size: 1_572_864,
          stats: { entities: 3, edges: 2 },
        }),
      },
      { native_file_dialog: () => "/home/ann/me.zepholpack", show_in_folder: () => null },
    );
    await goTo("/settings/space");
    fireEvent.click(await screen.findByText("Packs", { selector: ".zp-settings-link" }));
    fireEvent.click(await screen.findByTestId("pack-export"));
    const card = await screen.findByTestId("pack-exported");
    expect(card.textContent).toContain("me.zepholpack");
    expect(card.textContent).toContain("3 thoughts · 2 connections · 1.5 MB");
    expect(called(shell, "pack.export")[0].params).toEqual({
      space_id: SPACE,
      out_path: "/home/ann/me.zepholpack",
    });
    fireEvent.click(screen.getByText("Show in folder"));
    await waitFor(() =>
      expect(shell.commands.find((c) => c.command === "show_in_folder")?.args).toEqual({
        path: "/home/ann/me.zepholpack",
      }),
    );
    fireEvent.click(screen.getByText("Export again"));
    expect(screen.getByTestId("pack-export").textContent).toBe("Export ann/me → .zepholpack");
  });

  it.each([
    ["pack-open", "pack.import_as_space", "Couldn't open the pack — not a database"],
    ["pack-overlay", "pack.preview", "Couldn't lay the pack over the Map — not a database"],
  ])("shows a failure of %s", async (button, method, text) => {
    boot({
      "pack.list": () => ({ packs: [PACK], dir: "/home/ann/.zephol/packs" }),
      [method]: () => {
        throw new Error("not a database");
      },
    });
    await screen.findByTestId("app");
    fireEvent.click(screen.getByRole("button", { name: /\.zepholpack/ }));
    const row = await screen.findByTestId("pack-row");
    expect(row.textContent).toContain("12 thoughts · 2 KB · Bo");
    fireEvent.click(screen.getByTestId(button));
    expect((await screen.findByTestId("packs-error")).textContent).toBe(text);
    expect(screen.getByTestId("packs-dialog")).toBeTruthy();
  });
});

describe("This Space", () => {
  it("shows the remote without its user information, also in the tooltip", async () => {
    boot({
      "space.remote_status": () => ({
        status: "ahead",
        remote: "https://ann:p@ss@git.example/me.git",
        ahead: 2,
      }),
    });
    await goTo("/settings/space");
    const url = await screen.findByTestId("space-remote-url");
    expect(url.textContent).toBe("https://git.example/me.git");
    expect(url.getAttribute("title")).toBe("https://git.example/me.git");
    expect(screen.getByTestId("space-remote-counts").textContent).toBe("2 to push · 0 to pull");
  });

  it("says the hosted workspace is not configured and sends nothing", async () => {
    const shell = boot({});
    await goTo("/settings/space");
    await screen.findByTestId("space-cloud-not-configured");
    expect(
      shell.commands.filter((c) => c.command.startsWith("cloud_")).map((c) => c.command),
    ).toEqual(
      expect.not.arrayContaining(["cloud_sign_in", "cloud_workspaces", "cloud_upload_pack"]),
    );
  });
});
