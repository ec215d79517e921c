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
import { createEngineClient } from "../../../engine/client";
import { EngineProvider } from "../../../engine/EngineProvider";
import type { GraphData, Thought } from "../../../engine/types";
import { createFakeShell, type FakeShell, type MethodHandler } from "../../../shell/fake";
import { AppProvider, useApp } from "../../AppContext";
import type { CaptureRequest } from "./request";
import { CaptureDialog } from "./CaptureDialog";

configure({ asyncUtilTimeout: 10_000 });

const first: Thought = {
  id: "alpha.t1",
  type: "note",
  body: "First idea",
  author: "ann",
  at: "2025-01-01T00:00:00.000Z",
  status: "",
  due: "",
  mentions: [],
  then: [],
};

const graph: GraphData = {
  nodes: [
    { id: "alpha", label: "Alpha", type: "project", sigil: "◈", references: 3 },
    { id: "bob_lee", label: "Bob Lee", type: "person", sigil: "@", references: 1 },
  ],
  edges: [],
  entity_fields: {},
  entity_thinks: { alpha: [first] },
};

function setup(methods: Record<string, MethodHandler> = {}) {
  const shell = createFakeShell({
    "space.list": () => [{ space_id: "ann/me", name: "ann/me", is_active: true }],
    "space.status": () => ({ space_id: "ann/me", commit_count: 1 }),
    "config.get_identity": () => ({ user_id: "ann" }),
    "graph.data": () => graph,
    "space.commit": () => ({ sha: "abcd1234" }),
    ...methods,
  });
  const engine = createEngineClient(shell);
  function Harness({ request }: { request: CaptureRequest }) {
    const app = useApp();
    if (app.dialog === "capture")
      return <CaptureDialog key={app.captureSeq} request={app.capture} />;
    return (
      <button type="button" onClick={() => app.openCapture(request)}>
        open
      </button>
    );
  }
  const open = async (request: CaptureRequest = {}) => {
    render(
      <EngineProvider client={engine}>
        <AppProvider>
          <Harness request={request} />
        </AppProvider>
      </EngineProvider>,
    );
    // Let the start-up settle so the active space is known.
    await until(() => shell.calls.some((c) => c.method === "space.status"));
    fireEvent.click(screen.getByRole("button", { name: "open" }));
    await screen.findByTestId("capture-dialog");
    await until(() => shell.calls.some((c) => c.method === "graph.data"));
  };
  return { shell, open };
}

const until = (cond: () => boolean) => waitFor(() => expect(cond()).toBe(true));

const commits = (shell: FakeShell) => shell.calls.filter((c) => c.method === "space.commit");
const type = (testId: string, value: string) =>
  fireEvent.change(screen.getByTestId(testId), { target: { value } });
const saveKey = () =>
  fireEvent.keyDown(screen.getByTestId("capture-title"), { key: "Enter", ctrlKey: true });

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("capture dialog, thought mode", () => {
  it("offers only the six thought types and falls back to note for another", async () => {
    const { open } = setup();
    await open({ hostId: "alpha", type: "feeling" });
    const radios = screen
      .getAllByRole("radio")
      .filter((r) => r.getAttribute("data-testid")?.startsWith("capture-type-"));
    expect(radios.map((r) => r.getAttribute("data-testid"))).toEqual([
      "capture-type-note",
      "capture-type-question",
      "capture-type-decision",
      "capture-type-todo",
      "capture-type-hypothesis",
      "capture-type-insight",
    ]);
    expect(screen.getByTestId("capture-type-note").getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByTestId("capture-mode-node")).toBeNull();
  });

  it.each([
    ["an empty thought", { hostId: "alpha" }, "", ""],
    ["blanks only", { hostId: "alpha" }, "   ", " \n "],
    ["no host", {}, "Loose thought", "about nothing known"],
  ])("sends nothing for %s", async (_name, request, title, detail) => {
    const { shell, open } = setup();
    await open(request);
    type("capture-title", title);
    type("capture-detail", detail);
    saveKey();
    fireEvent.click(screen.getByTestId("capture-save"));
    expect(screen.getByTestId("capture-dialog")).toBeTruthy();
    await act(async () => {});
    expect(commits(shell)).toHaveLength(0);
  });

  it("gives back what was typed, with the engine's message, when the commit fails", async () => {
    const { shell, open } = setup({
      "space.commit": () => {
        throw new Error("disk full");
      },
    });
    const withdrawn: unknown[] = [];
    const listener = (e: Event) => withdrawn.push((e as CustomEvent).detail);
    window.addEventListener("zephol:think-optimistic-remove", listener);
    await open({ hostId: "alpha" });
    fireEvent.click(screen.getByTestId("capture-type-todo"));
    type("capture-title", "Ship the beta");
    type("capture-detail", "before Friday");
    saveKey();

    expect(await screen.findByText(/Couldn't save · disk full/)).toBeTruthy();
    expect(screen.getByTestId("capture-title")).toHaveProperty("value", "Ship the beta");
    expect(screen.getByTestId("capture-detail")).toHaveProperty("value", "before Friday");
    expect(screen.getByTestId("capture-type-todo").getAttribute("aria-checked")).toBe("true");
    expect(commits(shell)).toHaveLength(1);
    expect(withdrawn).toHaveLength(1);
    window.removeEventListener("zephol:think-optimistic-remove", listener);
  });

  it("writes a chip for an @ mention and takes the host from it", async () => {
    const { shell, open } = setup();
    await open({});
    type("capture-title", "Lunch");
    type("capture-detail", "with @Bo");
    fireEvent.click(await screen.findByRole("option", { name: /Bob Lee/ }));
    expect(screen.getByTestId("capture-detail")).toHaveProperty("value", "with @Bob Lee ");
    expect(screen.getByTestId("capture-host").textContent).toContain("@Bob Lee");
    saveKey();
    await until(() => commits(shell).length === 1);
    const body = String(commits(shell)[0].params.body);
    expect(body).toMatch(/^@@note on="Bob Lee" by=ann at=\S+ id=bob_lee\.t[0-9a-z]+\n/);
    expect(body).toContain("Lunch\nwith @[[Bob Lee]]\n@@\n");
  });

  it("continuing a thought commits the new one, then the old one with its then-line", async () => {
    const { shell, open } = setup();
    await open({ continueId: "alpha.t1" });
    expect(screen.getByTestId("capture-continues").textContent).toContain("First idea");
    type("capture-title", "Second idea");
    saveKey();
    await until(() => commits(shell).length === 2);
    const [added, continued] = commits(shell).map((c) => String(c.params.body));
    const newId = /id=(alpha\.t[0-9a-z]+)/.exec(added)![1];
    expect(newId).not.toBe("alpha.t1");
    expect(continued).toBe(
      `@@note on="Alpha" by=ann at=2025-01-01T00:00:00.000Z id=alpha.t1\nFirst idea\nthen> ${newId}\n@@\n`,
    );
  });

  it("says so when the continued thought's commit fails, and can try it again", async () => {
    let n = 0;
    const { shell, open } = setup({
      "space.commit": () => {
        if (++n === 2) throw new Error("locked");
        return { sha: "abcd1234" };
      },
    });
    await open({ continueId: "alpha.t1" });
    type("capture-title", "Second idea");
    saveKey();
    expect(
      await screen.findByText(/The thought was saved, but “First idea” wasn't marked .* · locked/),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText(/now continues into the new thought/)).toBeTruthy();
    expect(commits(shell)).toHaveLength(3);
    expect(String(commits(shell)[2].params.body)).toContain("then> alpha.t");
  });
});

describe("capture dialog, drafts and home", () => {
  const reopen = async () => {
    fireEvent.click(screen.getByRole("button", { name: "open" }));
    await screen.findByTestId("capture-dialog");
  };

  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
  ])("keeps what was typed when closed with %s, until it is saved", async (_, close) => {
    const { shell, open } = setup();
    await open({ hostId: "alpha" });
    fireEvent.click(screen.getByTestId("capture-type-question"));
    type("capture-title", "Why did churn spike");
    type("capture-detail", "in March");
    close();
    await until(() => !screen.queryByTestId("capture-dialog"));
    await reopen();
    expect(screen.getByTestId("capture-title")).toHaveProperty("value", "Why did churn spike");
    expect(screen.getByTestId("capture-detail")).toHaveProperty("value", "in March");
    expect(screen.getByTestId("capture-type-question").getAttribute("aria-checked")).toBe("true");
    expect(screen.getByTestId("capture-restored")).toBeTruthy();
    saveKey();
    await until(() => commits(shell).length === 1);
    await reopen();
    expect(screen.getByTestId("capture-title")).toHaveProperty("value", "");
  });

  it("keeps a draft per host: another entity's dialog starts empty", async () => {
    const { open } = setup();
    await open({ hostId: "alpha" });
    type("capture-title", "About Alpha");
    fireEvent.keyDown(window, { key: "Escape" });
    await until(() => !screen.queryByTestId("capture-dialog"));
    cleanup();
    const again = setup();
    await again.open({ hostId: "bob_lee" });
    expect(screen.getByTestId("capture-title")).toHaveProperty("value", "");
  });

  it("says why Save cannot save, and keeps a thought with no mention on the person's node", async () => {
    const { open } = setup();
    await open({});
    type("capture-title", "Loose thought");
    expect(screen.getByTestId("capture-save")).toHaveProperty("disabled", true);
    expect(screen.getByTestId("capture-blocked").textContent).toMatch(/Mention an entity/);
    cleanup();

    const withSelf: GraphData = {
      ...graph,
      nodes: [...graph.nodes!, { id: "ann", label: "Ann", type: "person" }],
    };
    const own = setup({ "graph.data": () => withSelf });
    await own.open({});
    type("capture-title", "Loose thought");
    await until(() => !!screen.queryByTestId("capture-host"));
    expect(screen.getByTestId("capture-host").textContent).toContain("Ann");
    saveKey();
    await until(() => commits(own.shell).length === 1);
    expect(String(commits(own.shell)[0].params.body)).toMatch(/^@@note on="Ann" by=ann /);
  });
});

describe("capture dialog, node mode", () => {
  it("keeps only the links that failed and does not save the node twice", async () => {
    let linkTries = 0;
    const { shell, open } = setup({
      "space.commit_structured": () => ({ sha: "abcd1234", entity_id: "ship_it" }),
      "graph.suggest_parents": () => ({ candidates: [] }),
      "space.commit": () => {
        if (++linkTries === 1) throw new Error("conflict");
        return { sha: "abcd1234" };
      },
    });
    await open({});
    fireEvent.click(screen.getByTestId("capture-mode-node"));
    type("capture-node-name", "Ship it");
    type("capture-link-search", "alp");
    fireEvent.click(await screen.findByRole("option", { name: /Alpha/ }));
    fireEvent.click(screen.getByTestId("capture-save"));
    expect(
      await screen.findByText(
        "Saved “Ship it”, but 1 link didn't save: Alpha. Add them from the node page.",
      ),
    ).toBeTruthy();
    expect(screen.getAllByTestId("capture-link")).toHaveLength(1);

    fireEvent.click(screen.getByTestId("capture-save"));
    await until(() => linkTries === 2);
    expect(shell.calls.filter((c) => c.method === "space.commit_structured")).toHaveLength(1);
    expect(String(commits(shell)[1].params.body)).toBe("[[Ship it]] →(related_to) [[Alpha]]\n");
  });

  it("shows the engine's message when the node itself doesn't save", async () => {
    const { open } = setup({
      "space.commit_structured": () => {
        throw new Error("entity is required");
      },
      "graph.suggest_parents": () => ({ candidates: [] }),
    });
    await open({});
    fireEvent.click(screen.getByTestId("capture-mode-node"));
    type("capture-node-name", "Ship it");
    fireEvent.click(screen.getByTestId("capture-save"));
    expect(await screen.findByText("Couldn't save · entity is required")).toBeTruthy();
    expect(screen.getByTestId("capture-node-name")).toHaveProperty("value", "Ship it");
  });
});
