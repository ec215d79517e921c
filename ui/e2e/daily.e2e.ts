// Today, Inbox, Calendar and Lenses against the real desktop shell and engine: what the
// screens show comes from seeded spaces, and what they write lands in the space's files.
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { Client } from "../../tests/mcp/node_modules/@modelcontextprotocol/sdk/dist/esm/client/index.js";
import { StdioClientTransport } from "../../tests/mcp/node_modules/@modelcontextprotocol/sdk/dist/esm/client/stdio.js";
import { toDateKey } from "../src/edit/dates";
import { dataRootEnv, missingBinaries, shot, sidecarPath } from "./harness";
import { CalendarPage } from "./pages/calendarPage";
import { InboxPage } from "./pages/inboxPage";
import { LensPage } from "./pages/lensPage";
import { TodayPage } from "./pages/todayPage";
import { documents, git, seed, shellPerTest } from "./seed";

const missing = missingBinaries();

const PROJECTS = [
  "[[Launch]]\n>>type: project\n>>status: active",
  "[[Write Docs]]\n>>type: action\n>>part-of: [[Launch]]\n>>status: in progress",
  "[[Fix Billing]]\n>>type: action\n>>part-of: [[Launch]]",
  "[[?Which Region]]\n>>why: latency for the first customers",
];

/** The engine methods the page called, in order. */
function recordCalls(page: Page): string[] {
  const calls: string[] = [];
  page.on("request", (req) => {
    if (!req.url().includes("/ipc/call_sidecar")) return;
    try {
      const body = JSON.parse(req.postData() ?? "{}") as { method?: string };
      if (body.method) calls.push(body.method);
    } catch {
      // not a call
    }
  });
  return calls;
}

describe.skipIf(missing !== null)("daily screens in the desktop shell", () => {
  const shell = shellPerTest();

  async function boot(bodies: readonly string[], route = "/today") {
    let calls: string[] = [];
    const seeded = await shell.openSeeded(bodies, {
      beforeOpen: (page) => (calls = recordCalls(page)),
    });
    if (route !== "/today") await seeded.page.goto(`${seeded.origin}${route}`);
    return { ...seeded, calls };
  }

  it("Today ranks the seeded work, captures with a parent, and asks for no briefing without a key", async () => {
    const { page, run, space, calls } = await boot(PROJECTS);
    const today = new TodayPage(page);
    // Write Docs is in motion; Which Region is an open question; Fix Billing waits.
    await expect
      .poll(() => today.headline().innerText())
      .toBe("one thing in motion, one thing more to move.");
    expect(await today.rowLabels()).toEqual(["Write Docs", "Which Region", "Fix Billing"]);
    await expect.poll(() => today.brief().innerText()).toBe("Start with Write Docs.");
    await shot(page, "today-busy-dark");

    const parent = await today.quickCapture("Which region first: Frankfurt", "decision");
    expect(parent).not.toBe("");
    await expect.poll(() => documents(run, space)).toContain("Which region first: Frankfurt");
    expect(documents(run, space)).toContain(`[[${parent}]]`);
    await expect
      .poll(() => today.recent().allInnerTexts(), { timeout: 20_000 })
      .toContainEqual(expect.stringContaining("Which region first: Frankfurt"));
    expect(git(run, space, ["log", "-1", "--format=%s"])).toContain("Which region first");

    expect(calls).toContain("ai.key_status");
    expect(calls).not.toContain("brief.generate");

    await page.evaluate(() => {
      localStorage.setItem("zephol.theme", "light");
      localStorage.setItem("zephol.locale", "ko");
    });
    await page.reload();
    await expect.poll(() => today.headline().innerText()).toContain("개 진행 중");
    await shot(page, "today-busy-light-ko");
  });

  it("with an AI key, the briefing service answers once and the second visit reuses the day's text", async () => {
    // A stand-in for the briefing service on this machine, counting what it is asked.
    const asked: string[] = [];
    const server = http.createServer((req, res) => {
      let body = "";
      req.on("data", (d: Buffer) => (body += d.toString()));
      req.on("end", () => {
        asked.push(`${req.method} ${req.url} ${body}`);
        res.writeHead(200, { "content-type": "application/json" });
        res.end(
          JSON.stringify({
            content: [{ type: "text", text: "Finish Write Docs before billing. Then ship." }],
          }),
        );
      });
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      const port = (server.address() as AddressInfo).port;
      let calls: string[] = [];
      const { page, app } = await shell.openSeeded(
        async (engine, space) => {
          await seed(engine, space, PROJECTS);
          await engine.call("ai.set_key", { key: "sk-e2e-stand-in" });
        },
        {
          env: { ZEPHOL_ANTHROPIC_BASE_URL: `http://127.0.0.1:${port}` },
          beforeOpen: (p) => (calls = recordCalls(p)),
        },
      );

      const today = new TodayPage(page);
      await expect
        .poll(() => today.brief().innerText(), { timeout: 30_000 })
        .toBe("Finish Write Docs before billing.");
      expect(asked).toHaveLength(1);
      expect(asked[0]).toMatch(/^POST \/v1\/messages /);
      // The context names today's focus and the seeded project.
      expect(asked[0]).toContain("TODAY'S FOCUS:");
      expect(asked[0]).toContain("Write Docs (project: Launch");
      expect(calls.filter((c) => c === "brief.generate")).toHaveLength(1);

      // The second visit the same day: the stored text, no call.
      await page.reload();
      await app.waitForApp();
      await expect.poll(() => today.brief().innerText()).toBe("Finish Write Docs before billing.");
      await page.getByTestId("nav-inbox").click();
      await page.getByTestId("nav-today").click();
      await expect.poll(() => today.brief().innerText()).toBe("Finish Write Docs before billing.");
      expect(asked).toHaveLength(1);
      expect(calls.filter((c) => c === "brief.generate")).toHaveLength(1);
    } finally {
      await new Promise((resolve) => server.close(resolve));
    }
  });

  it("Inbox confirms with a parent, unifies a duplicate and rejects what the MCP server held back", async () => {
    const { page, run, space, engine } = await boot([
      "[[Use SQLite]]\n>>type: tool",
      "[[Storage Plan]]\n>>type: project\n>>status: active",
    ]);
    const env = dataRootEnv(run.root, run.userId);
    const client = new Client({ name: "zephol-daily-e2e", version: "1.0.0" });
    await client.connect(new StdioClientTransport({ command: sidecarPath, args: ["serve"], env }));
    const commit = async (args: Record<string, unknown>) => {
      const r = (await client.callTool({
        name: "commit",
        arguments: { space_id: space, ...args },
      })) as {
        content: Array<{ text: string }>;
      };
      return r.content.map((c) => c.text).join("");
    };
    try {
      expect(
        await commit({ entity: "Ship weekly", type: "decision", body: "We ship every week." }),
      ).toMatch(/^\[GATED:needs_parent\]/);
      expect(await commit({ entity: "Use SQLit", type: "tool", body: "db" })).toMatch(
        /^\[GATED:possible_duplicate\]/,
      );
      expect(
        await commit({ entity: "Drop Postgres", type: "decision", body: "Too heavy." }),
      ).toMatch(/^\[GATED:needs_parent\]/);
    } finally {
      await client.close();
    }
    // The space grows after the filing: the Inbox offers the new question as a parent.
    await seed(engine, space, ["[[?Weekly release rhythm]]"]);

    const today = new TodayPage(page);
    await expect
      .poll(() => today.headline().innerText())
      .toBe("All clear — a good moment to start something.");
    await shot(page, "today-quiet-dark");

    const inbox = new InboxPage(page);
    await page.getByTestId("nav-inbox").click();
    await inbox.screen().waitFor();
    await expect.poll(() => inbox.rows().count(), { timeout: 20_000 }).toBe(3);
    await expect.poll(() => inbox.row("Use SQLit").innerText()).toContain("Duplicate");
    await shot(page, "inbox-dark");

    await inbox.select("Ship weekly");
    await inbox.role("supports");
    const parent = await inbox.firstParent();
    expect(parent).not.toMatch(/^Keep standalone/);
    await inbox.confirm();
    await expect.poll(() => inbox.rows().count()).toBe(2);

    await inbox.select("Use SQLit");
    await inbox.choose("Unify into Use SQLite");
    await expect
      .poll(() => inbox.detail().getByTestId("proposal-confirm").innerText())
      .toBe("Unify");
    await inbox.confirm();
    await expect.poll(() => inbox.rows().count()).toBe(1);

    await inbox.select("Drop Postgres");
    await inbox.reject();
    // Only the first-run row is left: the seeded space has few commits.
    await expect.poll(() => inbox.rows().count()).toBe(0);
    await page.getByTestId("inbox-setup-row").waitFor();

    const docs = documents(run, space);
    expect(docs).toContain(`[[*Ship weekly]] →(supports) [[${parent}]]`);
    expect(docs).not.toContain("Drop Postgres");
    expect(docs).not.toContain("[[Use SQLit]]");
    const queue = path.join(run.dataRoot, "pending", `${space.replace(/\//g, "__")}.json`);
    expect(JSON.parse(fs.readFileSync(queue, "utf8"))).toEqual([]);
  });

  it("a dated to-do shows on its day, and five on one day show three and the more-text", async () => {
    const day = toDateKey(new Date());
    const todo = (n: number, due: string, status = "todo") =>
      `@@todo on="Launch" by=e2e at=2026-01-0${n}T09:00:00Z status=${status} due=${due} id=launch.t${n}\nStep ${n}\n@@`;
    const { page } = await boot(
      [
        "[[Launch]]\n>>type: project",
        todo(1, day, "done"),
        todo(2, `${day}T15:30`),
        todo(3, day),
        todo(4, day),
        todo(5, day),
      ],
      "/calendar",
    );
    const cal = new CalendarPage(page);
    await cal.screen().waitFor();
    await expect.poll(() => cal.items(day), { timeout: 20_000 }).toHaveLength(3);
    // The done one sorts last, so it is among the two left over.
    expect((await cal.items(day)).join(" ")).not.toContain("Step 1");
    expect(await cal.more(day)).toBe("+2 more");
    await shot(page, "calendar-dark");
    await page.getByTestId("nav-today").waitFor();
    await page.goto(page.url().replace("/calendar", "/thoughts"));
    await page.getByTestId("thought-group").first().waitFor();
    await shot(page, "thoughts-dark");
  });

  it("creates, edits and deletes a lens, and the sidebar follows", async () => {
    const { page, origin } = await boot(
      ["[[*Use SQLite]]\n>>status: decided", "[[?Which Region]]"],
      "/lens",
    );
    const lens = new LensPage(page);
    await lens.screen().waitFor();
    expect(await lens.cards().locator(".zp-lens-name").allInnerTexts()).toEqual([
      "◌ Open questions",
      "◌ All decisions",
    ]);
    // Opens the sidebar's lens list.
    await page.getByRole("button", { name: "Lens", exact: true }).last().click();
    const sidebar = page.getByTestId("sidebar");

    await page.getByTestId("lens-new").click();
    await lens.fill({ name: "My decisions", layer: "Thinking", type: "Decision" });
    await expect.poll(() => lens.name().innerText()).toBe("My decisions");
    await expect.poll(() => lens.summary().innerText()).toBe("Thinking · decision · 1");
    expect(await lens.rows().allInnerTexts()).toEqual([expect.stringContaining("Use SQLite")]);
    await sidebar.getByRole("button", { name: "My decisions" }).waitFor();
    await shot(page, "lens-dark");

    await page.getByTestId("lens-edit").click();
    await lens.fill({ name: "Open asks", type: "Question" });
    await expect.poll(() => lens.summary().innerText()).toBe("Thinking · question · 1");
    await sidebar.getByRole("button", { name: "Open asks" }).waitFor();
    expect(await sidebar.getByRole("button", { name: "My decisions" }).count()).toBe(0);

    await page.getByTestId("lens-delete").click();
    await expect.poll(() => page.url()).toBe(`${origin}/lens`);
    await expect.poll(() => sidebar.getByRole("button", { name: "Open asks" }).count()).toBe(0);
    await expect.poll(() => lens.cards().count()).toBe(2);
  });
});
