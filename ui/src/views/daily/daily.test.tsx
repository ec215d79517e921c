// Today's briefing and quick capture and the Inbox's decisions, through the whole app over
// an in-memory shell: what is called, what is shown, and what stays after a failure.
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { App } from "../../app/App";
import { createEngineClient } from "../../engine/client";
import { createFakeShell, type FakeShell, type MethodHandler } from "../../shell/fake";
import { briefKey } from "./todayModel";

configure({ asyncUtilTimeout: 10_000 });

const SPACE = "ann/me";
const ENDEAVORS = {
  endeavors: [
    {
      id: "launch",
      label: "Launch",
      type: "project",
      status: "active",
      parts: [{ id: "write_docs", label: "Write Docs", status: "doing" }],
    },
  ],
};

function boot(methods: Record<string, MethodHandler>): FakeShell {
  const shell = createFakeShell(
    {
      "space.list": () => [{ space_id: SPACE, name: SPACE, is_active: true }],
      "space.status": () => ({ space_id: SPACE, commit_count: 40 }),
      "config.get_identity": () => ({ user_id: "ann", user_name: "Ann" }),
      "graph.reasoning_endeavors": () => ENDEAVORS,
      "space.log": () => [],
      "graph.recall_open": () => ({ cards: [] }),
      "graph.recall_conflicts": () => ({ cards: [] }),
      "crystallization.list": () => ({ items: [], count: 0 }),
      ...methods,
    },
    {},
    true,
  );
  window.history.replaceState(null, "", "/today");
  render(<App engine={createEngineClient(shell)} />);
  return shell;
}

const called = (shell: FakeShell, method: string) =>
  shell.calls.filter((c) => c.method === method).length;

describe("Today's briefing", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => cleanup());

  it("asks nothing without a key and shows the first item instead", async () => {
    const shell = boot({ "ai.key_status": () => ({ present: false }) });
    expect((await screen.findByTestId("today-brief")).textContent).toBe("Start with Write Docs.");
    await waitFor(() => expect(called(shell, "ai.key_status")).toBe(1));
    expect(called(shell, "brief.generate")).toBe(0);
  });

  it("shows the first sentence, stores the day's text and reuses it on the next visit", async () => {
    const first = boot({
      "ai.key_status": () => ({ present: true }),
      "brief.generate": () => ({ text: "Finish Write Docs today. Billing can wait." }),
    });
    await waitFor(() =>
      expect(screen.getByTestId("today-brief").textContent).toBe("Finish Write Docs today."),
    );
    const sent = first.calls.find((c) => c.method === "brief.generate")?.params.context;
    expect(String(sent)).toContain("- Write Docs (project: Launch · in motion)");
    expect(localStorage.getItem(briefKey(SPACE, new Date()))).toBe(
      "Finish Write Docs today. Billing can wait.",
    );
    cleanup();

    const second = boot({ "ai.key_status": () => ({ present: true }) });
    await waitFor(() =>
      expect(screen.getByTestId("today-brief").textContent).toBe("Finish Write Docs today."),
    );
    expect(called(second, "brief.generate")).toBe(0);
    expect(called(second, "ai.key_status")).toBe(0);
  });

  it("stays on its fallback and shows no error text when the briefing fails", async () => {
    const shell = boot({
      "ai.key_status": () => ({ present: true }),
      "brief.generate": () => {
        throw new Error("API key rejected: sk-ant-secret");
      },
    });
    await waitFor(() => expect(called(shell, "brief.generate")).toBe(1));
    await waitFor(() =>
      expect(screen.getByTestId("today-brief").textContent).toBe("Start with Write Docs."),
    );
    expect(document.body.textContent).not.toContain("sk-ant-secret");
    expect(localStorage.getItem(briefKey(SPACE, new Date()))).toBeNull();
  });
});

describe("quick capture", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => cleanup());

  it("commits the typed text with the chosen parent and announces the engine's id", async () => {
    const captured: unknown[] = [];
    const listen = (e: Event) => captured.push((e as CustomEvent).detail);
    window.addEventListener("zephol:captured", listen);
    const shell = boot({
      "ai.key_status": () => ({ present: false }),
      "graph.reasoning_endeavors": () => ({ endeavors: [] }),
      "graph.suggest_parents": () => ({
        candidates: [
          { id: "launch", label: "Launch", type: "project", role: "derived-from", score: 1 },
        ],
      }),
      "space.commit_structured": () => ({ sha: "abc", entity_id: "ship_docs_2" }),
    });
    const box = await screen.findByPlaceholderText("What are you thinking about? Capture it…");
    fireEvent.click(screen.getByRole("radio", { name: /decision$/i }));
    fireEvent.change(box, { target: { value: "Ship docs" } });
    fireEvent.click(await screen.findByRole("button", { name: "derived-from · Launch" }));
    fireEvent.keyDown(box, { key: "Enter" });
    await waitFor(() => expect(called(shell, "space.commit_structured")).toBe(1));
    expect(shell.calls.find((c) => c.method === "space.commit_structured")?.params).toEqual({
      space_id: SPACE,
      entity: "Ship docs",
      type: "decision",
      parents: [{ role: "derived-from", target: "Launch" }],
    });
    await waitFor(() => expect(captured).toContainEqual({ id: "ship_docs_2", space: SPACE }));
    expect((box as HTMLInputElement).value).toBe("");
    window.removeEventListener("zephol:captured", listen);
  });
});

describe("Inbox decisions", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => cleanup());

  it("says a damaged queue was moved aside, even once the next read finds a fresh one", async () => {
    let reads = 0;
    boot({
      "crystallization.list": () => {
        if (++reads === 1)
          throw new Error("proposal queue q.json cannot be read; moved it to q.json.damaged-x");
        return { items: [], count: 0 };
      },
    });
    fireEvent.click(await screen.findByTestId("nav-inbox"));
    expect((await screen.findByTestId("inbox-error")).textContent).toContain(
      "moved it to q.json.damaged-x",
    );
  });

  it("keeps a proposal whose confirmation fails and says why; a reject removes it", async () => {
    let items = [
      {
        id: "p1",
        type: "decision",
        title: "Ship weekly",
        source: "claude_desktop",
        reason_gated: "needs_parent",
        candidates: ["Launch"],
      },
    ];
    const shell = boot({
      "crystallization.list": () => ({ items, count: items.length }),
      "crystallization.confirm": () => {
        throw new Error("Space not found: ann/me");
      },
      "crystallization.reject": () => {
        items = [];
        return { ok: true, remaining: 0 };
      },
    });
    fireEvent.click(await screen.findByTestId("nav-inbox"));
    const row = await screen.findByTestId("inbox-row");
    expect(row.textContent).toContain("Needs parent");
    expect(row.textContent).toContain("Decision · via Claude");
    fireEvent.click(screen.getByRole("radio", { name: "Launch" }));
    fireEvent.click(screen.getByTestId("proposal-confirm"));
    expect((await screen.findByTestId("proposal-error")).textContent).toContain(
      "Space not found: ann/me",
    );
    expect(shell.calls.find((c) => c.method === "crystallization.confirm")?.params).toEqual({
      space_id: SPACE,
      id: "p1",
      parents: [{ role: "derived-from", target: "Launch" }],
    });
    expect(screen.getAllByTestId("inbox-row")).toHaveLength(1);

    fireEvent.click(screen.getByTestId("proposal-reject"));
    await screen.findByTestId("inbox-empty");
  });
});

describe("Inbox first-run row", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => cleanup());

  it("opens the setup form while the space is young, and is gone at 12 commits", async () => {
    boot({ "space.status": () => ({ space_id: SPACE, commit_count: 3 }) });
    fireEvent.click(await screen.findByTestId("nav-inbox"));
    fireEvent.click(await screen.findByTestId("inbox-setup-row"));
    await screen.findByRole("dialog");
    cleanup();

    boot({ "space.status": () => ({ space_id: SPACE, commit_count: 12 }) });
    fireEvent.click(await screen.findByTestId("nav-inbox"));
    await screen.findByTestId("inbox-empty");
    expect(screen.queryByTestId("inbox-setup-row")).toBeNull();
  });
});
