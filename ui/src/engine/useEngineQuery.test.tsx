import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeShell } from "../shell/fake";
import { createEngineClient } from "./client";
import { EngineProvider } from "./EngineProvider";
import { useEngineQuery, type QueryOptions } from "./useEngineQuery";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function setup() {
  let n = 0;
  const shell = createFakeShell({
    "graph.history": (p) => ({ entity: String(p.entity), commits: [], n: ++n }),
  });
  const client = createEngineClient(shell);
  const count = () => shell.calls.filter((c) => c.method === "graph.history").length;
  function View({ entity, options }: { entity: string | null; options?: QueryOptions }) {
    const q = useEngineQuery("graph.history", entity === null ? null : { entity }, options);
    const n = (q.data as unknown as { n?: number } | null)?.n;
    return <div data-testid="out">{q.data ? `${q.data.entity}#${n}` : q.loading ? "…" : "-"}</div>;
  }
  const ui = (entity: string | null, options?: QueryOptions) => (
    <EngineProvider client={client}>
      <View entity={entity} options={options} />
    </EngineProvider>
  );
  return { shell, client, count, ui };
}

const out = () => screen.getByTestId("out").textContent;

describe("useEngineQuery", () => {
  it("reads again when a parameter changes and answers from the cache when it comes back", async () => {
    const { ui, count } = setup();
    const view = render(ui("alpha"));
    await vi.waitFor(() => expect(out()).toBe("alpha#1"));
    view.rerender(ui("beta"));
    await vi.waitFor(() => expect(out()).toBe("beta#2"));
    view.rerender(ui("alpha"));
    // The kept copy shows at once, and the 20 s cache answers without a new call.
    expect(out()).toBe("alpha#1");
    await vi.waitFor(() => expect(count()).toBe(2));
  });

  it("null parameters read nothing", async () => {
    const { ui, count } = setup();
    render(ui(null));
    expect(out()).toBe("-");
    expect(count()).toBe(0);
  });

  it("a polling view skips the cache on every tick", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { ui, count } = setup();
    render(ui("alpha", { pollMs: 5000 }));
    await vi.waitFor(() => expect(out()).toBe("alpha#1"));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    await vi.waitFor(() => expect(out()).toBe("alpha#2"));
    expect(count()).toBe(2);
  });

  it("a notification named in reloadOn reads again past the cache", async () => {
    const { ui, count } = setup();
    render(ui("alpha", { reloadOn: ["zephol:captured"] }));
    await vi.waitFor(() => expect(out()).toBe("alpha#1"));
    act(() => {
      window.dispatchEvent(new CustomEvent("zephol:captured"));
    });
    await vi.waitFor(() => expect(out()).toBe("alpha#2"));
    expect(count()).toBe(2);
  });

  it("drops a late answer for parameters that changed meanwhile", async () => {
    const release: Array<() => void> = [];
    const shell = createFakeShell({
      "graph.history": (p) =>
        new Promise((resolve) =>
          release.push(() => resolve({ entity: String(p.entity), commits: [] })),
        ),
    });
    const client = createEngineClient(shell);
    function View({ entity }: { entity: string }) {
      const q = useEngineQuery("graph.history", { entity });
      return <div data-testid="out">{q.data?.entity ?? "…"}</div>;
    }
    const view = render(
      <EngineProvider client={client}>
        <View entity="old" />
      </EngineProvider>,
    );
    view.rerender(
      <EngineProvider client={client}>
        <View entity="new" />
      </EngineProvider>,
    );
    await vi.waitFor(() => expect(release.length).toBe(2));
    await act(async () => release[1]());
    await act(async () => release[0]());
    expect(out()).toBe("new");
  });
});
