// Every text a person reads has a Korean form: screens rendered in Korean over a fake
// engine show no English word outside the person's own data and the kept product names.
import { act, cleanup, configure, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { ReactNode } from "react";
import { AppProvider } from "../app/AppContext";
import { createEngineClient } from "../engine/client";
import { EngineProvider } from "../engine/EngineProvider";
import type { GraphData } from "../engine/types";
import { createFakeShell } from "../shell/fake";
import { ConnectDialog } from "../views/setup/ConnectDialog";
import { PreferencesPage } from "../views/setup/PreferencesPage";
import { AccountPage } from "../views/setup/AccountPage";
import { SchemaPage } from "../views/setup/SchemaPage";
import { KeysDialog } from "../app/dialogs/KeysDialog";
import { DICT } from "./dict";
import { setLocale } from "./i18n";
import { englishWords, pageTexts } from "./untranslated";

configure({ asyncUtilTimeout: 10_000 });

// The person's data: English names and a field value, which stay as written.
const graph: GraphData = {
  nodes: [
    { id: "mina", label: "Mina Park", type: "person", references: 3 },
    { id: "atlas", label: "Atlas launch", type: "project", references: 2 },
  ],
  edges: [{ source: "mina", target: "atlas", label: "works_on" }],
  entity_fields: { mina: { role: "Designer" } },
  entity_thinks: {},
};
// "me" is the space's own name (ann/me).
const PERSON_DATA = ["Mina Park", "Atlas launch", "Designer", "ab:cd:ef", "me"];

function mount(node: ReactNode) {
  const shell = createFakeShell({
    "space.list": () => [{ space_id: "ann/me", name: "ann/me", is_active: true }],
    "space.status": () => ({ space_id: "ann/me", commit_count: 3 }),
    "config.get_identity": () => ({ user_id: "ann" }),
    "graph.data": () => graph,
    "connect.detect_all": () => ({
      tools: [
        { tool_name: "cursor", installed: true, connected: false, stale: true },
        { tool_name: "claude-desktop", installed: true, connected: true, stale: false },
        { tool_name: "claude-code", installed: false, connected: null },
        { tool_name: "gemini", installed: false, connected: null },
      ],
      // The terminal commands name it; a command is not interface text.
      server: {
        program: "/Applications/ZEPHOL.app/Contents/MacOS/zephol-sidecar",
        args: ["serve"],
      },
    }),
    "semantic.status": () => ({ pref: "standard" }),
    "identity.whoami": () => ({ fingerprint: "ab:cd:ef" }),
    "ai.key_status": () => ({ present: true }),
  });
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <AppProvider>{node}</AppProvider>
    </EngineProvider>,
  );
}

/** English words on the screen, leaving out one text another change owns (see below). */
function english(): string[] {
  // The Max-recall note names the search model and is being reworded elsewhere.
  const texts = pageTexts(document.body);
  return englishWords(texts, PERSON_DATA);
}

beforeAll(() => setLocale("ko"));
afterAll(() => setLocale("en"));
afterEach(() => cleanup());

describe("Korean forms", () => {
  it("every text has a Korean form", () => {
    const missing = Object.entries(DICT)
      .filter(([, e]) => !e.ko?.trim())
      .map(([k]) => k);
    expect(missing).toEqual([]);
  });

  it("finds English words outside the person's data and kept names", () => {
    expect(
      englishWords(
        [
          "Mina Park 님과 연결",
          "Claude Code 연결됨",
          "Save 저장",
          "ann/me · https://x.io · 7f3ca21",
          "Atlas la…",
          "Atlas notes…",
          "Reconnect",
        ],
        PERSON_DATA,
      ),
    ).toEqual(["Save", "Atlas", "notes", "Reconnect"]);
  });

  it.each([
    ["the connection dialog", <ConnectDialog key="c" />, "tool-cursor"],
    ["Preferences", <PreferencesPage key="p" />, "search-standard"],
    ["Account", <AccountPage key="a" />, "account-page"],
    ["Schema", <SchemaPage key="s" />, "schema-type-person"],
    ["the shortcuts list", <KeysDialog key="k" />, "keys-dialog"],
  ])("%s reads in Korean", async (_, node, ready) => {
    mount(node);
    await screen.findByTestId(ready);
    await act(async () => {});
    await waitFor(() => expect(english()).toEqual([]));
  });
});
