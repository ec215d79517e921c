// A tour of the screens over a space at real volume, in English and Korean, dark and
// light: no screen scrolls sideways, a Korean screen has no interface text in English, and
// the screens agree on what is stored (thoughts counted where their type is shown, links
// both ways, Today's to-dos, the capture draft kept).
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, missingBinaries, shot, type RunningApp } from "./harness";
import { EntityPage } from "./pages/entityPage";
import { sidewaysOverflow, untranslated } from "./pages/screenChecks";
import { TodayPage } from "./pages/todayPage";
import { openSeeded } from "./seed";
import { seedVolume, type VolumeSpace } from "./volumeSeed";

const missing = missingBinaries();

interface Stop {
  name: string;
  path: string;
  /** Shown once the screen has its data. */
  ready: (page: Page) => Promise<unknown>;
  /** Opens a dialog over the screen, when the stop is a dialog. */
  open?: (page: Page) => Promise<unknown>;
}

const testId = (page: Page, id: string) =>
  page.getByTestId(id).first().waitFor({ timeout: 60_000 });

function stops(v: VolumeSpace): Stop[] {
  return [
    { name: "today", path: "/today", ready: (p) => testId(p, "today-row") },
    { name: "thoughts", path: "/thoughts", ready: (p) => testId(p, "screen-thoughts") },
    { name: "lenses", path: "/lens", ready: (p) => testId(p, "lens-card") },
    {
      name: "lens-decisions",
      path: "/lens?id=decisions",
      ready: (p) => testId(p, "lens-thoughts"),
    },
    { name: "registry", path: "/registry", ready: (p) => testId(p, "registry-item") },
    {
      name: "entity-sam",
      path: `/entity?id=${encodeURIComponent(v.sam)}`,
      ready: (p) => testId(p, "links-in"),
    },
    {
      name: "entity-long",
      path: `/entity?id=${encodeURIComponent(v.longName)}`,
      ready: (p) => testId(p, "entity-title"),
    },
    { name: "map", path: "/map", ready: (p) => testId(p, "map-canvas") },
    { name: "thinking-map", path: "/map?layer=thinking", ready: (p) => testId(p, "think-node") },
    { name: "inbox", path: "/inbox", ready: (p) => testId(p, "screen-inbox") },
    { name: "calendar", path: "/calendar", ready: (p) => testId(p, "screen-calendar") },
    {
      name: "thought",
      path: `/think?id=${encodeURIComponent(v.churnThought)}`,
      ready: (p) => testId(p, "thought-title"),
    },
    {
      name: "project",
      path: `/project?id=${encodeURIComponent(v.project)}`,
      ready: (p) => testId(p, "project-title"),
    },
    { name: "profile", path: "/settings/profile", ready: (p) => testId(p, "profile-page") },
    { name: "projects", path: "/project", ready: (p) => testId(p, "project-card") },
    {
      name: "preferences",
      path: "/settings/preferences",
      ready: (p) => testId(p, "search-standard"),
    },
    { name: "account", path: "/settings/account", ready: (p) => testId(p, "account-page") },
    { name: "schema", path: "/settings/schema", ready: (p) => testId(p, "schema-type-person") },
    {
      name: "capture",
      path: "/today",
      open: (p) => p.keyboard.press("c"),
      ready: (p) => testId(p, "capture-dialog"),
    },
    {
      name: "connect",
      path: "/today",
      open: (p) => p.getByTestId("header-connect").click(),
      ready: (p) => testId(p, "tools-found"),
    },
    {
      name: "packs",
      path: "/today",
      open: (p) => p.getByTestId("header-packs").click(),
      ready: (p) => testId(p, "packs-dialog"),
    },
    {
      name: "shortcuts",
      path: "/today",
      open: (p) => p.keyboard.press("?"),
      ready: (p) => testId(p, "keys-dialog"),
    },
    {
      name: "palette",
      path: "/today",
      open: async (p) => {
        await p.keyboard.press("Control+k");
        await p.getByTestId("palette-input").fill("churn");
      },
      ready: (p) => testId(p, "palette-thought"),
    },
  ];
}

describe.skipIf(missing !== null)("the screens at real volume", () => {
  let browser: Browser;
  let run: RunningApp;
  let page: Page;
  let origin: string;
  let space: VolumeSpace;

  beforeAll(async () => {
    browser = await launchBrowser();
    ({ run, page, origin } = await openSeeded(browser, async (engine, id) => {
      space = await seedVolume(engine, id, new Date());
    }));
  }, 180_000);
  afterAll(async () => {
    await run?.stop();
    await browser?.close();
  });

  async function setLook(locale: "en" | "ko", theme: "dark" | "light") {
    await page.evaluate(
      ([l, th]) => {
        localStorage.setItem("zephol.locale", l);
        localStorage.setItem("zephol.theme", th);
      },
      [locale, theme] as const,
    );
  }

  it("shows what is stored the same way on every screen", async () => {
    await setLook("en", "dark");
    const today = new TodayPage(page);
    await page.goto(`${origin}/today`);
    await testId(page, "today-row");
    const rows = await today.rows().allInnerTexts();
    // Overdue and due-today to-dos come first and are marked; to-dos under way follow.
    expect(rows[0]).toMatch(/Send the beta invites[\s\S]*overdue/);
    expect(rows[1]).toMatch(/Book the launch review[\s\S]*due today/);
    expect(rows.some((r) => /Profile battery drain[\s\S]*in progress/.test(r))).toBe(true);

    // A lens by type counts the thoughts of that type.
    await page.goto(`${origin}/lens?id=decisions`);
    await testId(page, "lens-thoughts");
    const decisions = await page.getByTestId("lens-thoughts").getByTestId("mention-row").count();
    expect(decisions).toBeGreaterThanOrEqual(9);
    await page.goto(`${origin}/lens?id=open-questions`);
    await testId(page, "lens-thoughts");
    expect(await page.getByTestId("lens-thoughts").innerText()).toContain(
      "Why did churn spike in March?",
    );

    // Sam's page shows the link Mina holds to him and the thought that mentions him.
    const entity = new EntityPage(page);
    await entity.open(origin, space.sam);
    await testId(page, "links-in");
    expect(await page.getByTestId("links-in").innerText()).toMatch(/Mina Kim[\s\S]*works with/);
    expect(await page.getByTestId("mentioned-in").innerText()).toContain(
      "Why did churn spike in March?",
    );
    await shot(page, "tour-entity-links-both-ways");

    // The palette finds a thought by words from its title.
    await page.keyboard.press("Control+k");
    await page.getByTestId("palette-input").fill("churn spike");
    await testId(page, "palette-thought");
    expect(await page.getByTestId("palette-thought").first().innerText()).toContain(
      "Why did churn spike in March?",
    );
    await page.keyboard.press("Escape");
  });

  it("keeps the capture draft when the dialog is closed", async () => {
    await page.goto(`${origin}/today`);
    await testId(page, "today-row");
    await page.keyboard.press("c");
    await testId(page, "capture-dialog");
    await page.getByTestId("capture-title").fill("A thought I was halfway through");
    await page.keyboard.press("Escape");
    await page.getByTestId("capture-dialog").waitFor({ state: "detached" });
    await page.keyboard.press("c");
    await testId(page, "capture-restored");
    expect(await page.getByTestId("capture-title").inputValue()).toBe(
      "A thought I was halfway through",
    );
    // With no @mention the thought goes to the person's own node.
    expect(await page.getByTestId("capture-host").innerText()).toContain("Mina Kim");
    await shot(page, "tour-capture-restored");
    await page.getByTestId("capture-discard").click();
    await page.keyboard.press("Escape");
  });

  // The person's data, the seeding's commit subjects, the git user and the space's name,
  // none of them interface text.
  const personData = () => [
    ...space.personData,
    ...Array.from({ length: 12 }, (_, i) => [`Import ${i + 1}`, `Links ${i + 1}`]).flat(),
    "E2E Tester",
    "me",
  ];

  // Each look in two halves (the first twelve stops, then the rest), so no test runs long.
  const LOOKS = [
    ["en", "dark"],
    ["ko", "light"],
    ["en", "light"],
    ["ko", "dark"],
  ] as const;
  it.each(LOOKS.flatMap(([l, th]) => [[l, th, 0] as const, [l, th, 1] as const]))(
    "every screen fits and reads in %s, %s (part %i)",
    async (locale, theme, half) => {
      await setLook(locale, theme);
      const overflow: Record<string, string[]> = {};
      const english: Record<string, string[]> = {};
      const known = personData();
      const all = stops(space);
      for (const stop of half === 0 ? all.slice(0, 12) : all.slice(12)) {
        await page.goto(`${origin}${stop.path}`);
        if (stop.open) {
          await testId(page, "screen-today");
          await page.waitForLoadState("networkidle");
          await stop.open(page);
        }
        await stop.ready(page);
        // Let late answers (counts, ages) land before reading the screen.
        await page.waitForLoadState("networkidle");
        const wide = await sidewaysOverflow(page);
        if (wide.length) overflow[stop.name] = wide;
        if (locale === "ko") {
          const words = await untranslated(page, known);
          if (words.length) english[stop.name] = words;
        }
        await shot(page, `tour-${stop.name}-${locale}-${theme}`);
      }
      expect(overflow).toEqual({});
      expect(english).toEqual({});
    },
  );
});
