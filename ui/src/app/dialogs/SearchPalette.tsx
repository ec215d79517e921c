// The search palette (Command-K): spaces, entities of this space, and after a short pause
// from two characters on, entities across every space. A hit in another space makes that
// space active before its page opens. Opened with nothing typed, it lists the entities and
// thoughts visited last and the commands; typed words also find commands by name.
import { useEffect, useMemo, useState } from "react";
import { SharedBadge } from "../../widgets/cloud/SharedBadge";
import { useI18n } from "../../i18n/i18n";
import { typeDef } from "../../edit/types";
import { useEngine } from "../../engine/EngineProvider";
import type { FederatedHit } from "../../engine/records";
import type { SpaceEntry } from "../../engine/types";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { Icon } from "../../widgets/Icon";
import { Modal } from "../../widgets/Modal";
import { useApp } from "../AppContext";
import { useNav } from "../NavContext";
import { recents } from "../history";
import { sigilOf, splitSpaceId } from "../sigils";
import {
  FEDERATED_DELAY_MS,
  asksFederated,
  commandRows,
  federatedRows,
  recentRows,
  localRows,
  safeSpaceId,
  spaceRows,
  thoughtRows,
  type LocalHit,
  type PaletteCommand,
  type RecentHit,
  type ThoughtHit,
} from "./palette";
import { typeColor, typeSigil, thoughtTypeName } from "../../widgets/thoughts/labels";

type Row =
  | { kind: "recent"; key: string; hit: RecentHit }
  | { kind: "command"; key: string; hit: PaletteCommand }
  | { kind: "space"; key: string; space: SpaceEntry }
  | { kind: "local"; key: string; hit: LocalHit }
  | { kind: "thought"; key: string; hit: ThoughtHit }
  | { kind: "federated"; key: string; hit: FederatedHit };

export function SearchPalette() {
  const { t } = useI18n();
  const app = useApp();
  const nav = useNav();
  const engine = useEngine();
  const active = app.activeSpaceId;
  const [text, setText] = useState("");
  const [cursor, setCursor] = useState(0);
  const [federated, setFederated] = useState<{ query: string; hits: FederatedHit[] }>({
    query: "",
    hits: [],
  });
  const graphQ = useEngineQuery("graph.data", active ? { space_id: active } : null);

  const query = text.trim();
  useEffect(() => {
    if (!asksFederated(query)) return;
    let live = true;
    const timer = setTimeout(() => {
      engine.searchFederated(query, 12, active ?? undefined).then(
        (r) => live && setFederated({ query, hits: r.hits ?? [] }),
        () => live && setFederated({ query, hits: [] }),
      );
    }, FEDERATED_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query, active, engine]);

  const commands = useMemo<PaletteCommand[]>(
    () => [
      { id: "capture", label: t("explore.pal.cmd.capture"), dialog: "capture" },
      { id: "newProject", label: t("explore.pal.cmd.newProject"), dialog: "newProject" },
      { id: "connect", label: t("explore.pal.cmd.connect"), dialog: "connect" },
      { id: "packs", label: t("explore.pal.cmd.packs"), dialog: "packs" },
      { id: "keys", label: t("explore.pal.cmd.keys"), dialog: "keys" },
      ...(["today", "map", "registry", "thoughts", "settings"] as const).map((screen) => ({
        id: `go-${screen}`,
        label: t("explore.pal.cmd.go", { screen: t(`route.${screen}`) }),
        route: `/${screen}`,
      })),
    ],
    [t],
  );
  const visited = nav.history;

  const rows = useMemo(() => {
    const cmds = commandRows(commands, query).map((c) => ({
      kind: "command" as const,
      key: `c:${c.id}`,
      hit: c,
    }));
    if (!query) {
      const recent = recentRows(recents(visited, 20), graphQ.data);
      return [
        ...recent.map((h) => ({ kind: "recent" as const, key: `r:${h.route}`, hit: h })),
        ...cmds,
        ...spaceRows(app.spaces, active, query).map((s) => ({
          kind: "space" as const,
          key: `s:${s.space_id}`,
          space: s,
        })),
      ] satisfies Row[];
    }
    const spaces = spaceRows(app.spaces, active, query);
    const local = localRows(graphQ.data, query);
    const thoughts = thoughtRows(graphQ.data, query);
    // An answer for an earlier text is not shown with this one.
    const remote =
      asksFederated(query) && federated.query === query
        ? federatedRows(federated.hits, active, local, app.spaces)
        : [];
    const out: Row[] = [
      ...spaces.map((s) => ({ kind: "space" as const, key: `s:${s.space_id}`, space: s })),
      ...local.map((h) => ({ kind: "local" as const, key: `l:${h.id}`, hit: h })),
      ...thoughts.map((h) => ({ kind: "thought" as const, key: `t:${h.id}`, hit: h })),
      ...cmds,
      ...remote.map((h) => ({
        kind: "federated" as const,
        key: `f:${h.space_id}:${h.id}`,
        hit: h,
      })),
    ];
    return out;
  }, [app.spaces, active, query, graphQ.data, federated, commands, visited]);

  const at = Math.min(cursor, Math.max(0, rows.length - 1));

  async function open(index: number) {
    const row = rows[index];
    if (!row) return;
    if (row.kind === "command") {
      const cmd = row.hit;
      // A command's dialog takes the palette's place.
      if ("dialog" in cmd) {
        if (cmd.dialog === "capture") app.openCapture();
        else app.openDialog(cmd.dialog);
      } else {
        app.closeDialog();
        nav.go(cmd.route);
      }
      return;
    }
    app.closeDialog();
    if (row.kind === "recent") nav.go(row.hit.route);
    else if (row.kind === "space") {
      if (row.space.space_id !== active) await app.switchSpace(row.space.space_id);
    } else if (row.kind === "local") {
      nav.go(`/entity?id=${encodeURIComponent(row.hit.id)}&from=search`);
    } else if (row.kind === "thought") {
      nav.go(`/think?id=${encodeURIComponent(row.hit.id)}`);
    } else {
      let target = row.hit.space_id;
      // A space made since the list was read is known here only by its folder name.
      if (!app.spaces.some((s) => s.space_id === target)) {
        const list = await engine.listSpaces().catch(() => []);
        target = list.find((s) => safeSpaceId(s.space_id) === target)?.space_id ?? target;
        void app.refreshSpaces();
      }
      if (target !== active) await app.switchSpace(target);
      nav.go(`/entity?id=${encodeURIComponent(row.hit.id)}&from=search`);
    }
  }

  let lastKind: Row["kind"] | null = null;
  const titles: Record<Row["kind"], string> = {
    recent: t("explore.pal.recent"),
    command: t("explore.pal.commands"),
    space: t("explore.pal.spaces"),
    local: t("explore.pal.local"),
    thought: t("explore.pal.thoughts"),
    federated: t("explore.pal.federated"),
  };

  return (
    <Modal label={t("route.search")} onClose={app.closeDialog} width={560} className="zp-palette">
      <div className="zp-palette-input">
        <Icon name="search" />
        <input
          autoFocus
          className="zp-input is-bare"
          placeholder={t("explore.pal.placeholder")}
          value={text}
          data-testid="palette-input"
          onChange={(e) => {
            setText(e.target.value);
            setCursor(0);
          }}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown") setCursor(Math.min(at + 1, rows.length - 1));
            else if (e.key === "ArrowUp") setCursor(Math.max(at - 1, 0));
            else if (e.key === "Enter") void open(at);
            else return;
            e.preventDefault();
          }}
        />
        <kbd className="zp-hint">esc</kbd>
      </div>
      <div className="zp-palette-list" role="listbox" data-testid="palette-list">
        {rows.map((row, i) => {
          const title = row.kind !== lastKind ? titles[row.kind] : null;
          lastKind = row.kind;
          return (
            <div key={row.key} role="presentation">
              {title && <div className="zp-menu-title">{title}</div>}
              <button
                type="button"
                role="option"
                aria-selected={i === at}
                data-testid={`palette-${row.kind}`}
                data-id={
                  row.kind === "space"
                    ? row.space.space_id
                    : row.kind === "recent"
                      ? row.hit.route
                      : row.hit.id
                }
                className={`zp-menu-item${i === at ? " is-cursor" : ""}`}
                onMouseEnter={() => setCursor(i)}
                onClick={() => void open(i)}
              >
                <PaletteRow row={row} active={active} />
              </button>
            </div>
          );
        })}
        {rows.length === 0 && <div className="zp-menu-empty">{t("explore.pal.nothing")}</div>}
      </div>
      <div className="zp-palette-foot">
        <span data-testid="palette-count">
          {t(rows.length === 1 ? "explore.pal.rows.one" : "explore.pal.rows.other", {
            n: rows.length,
          })}
        </span>
        <span>
          <kbd className="zp-hint">↑</kbd> <kbd className="zp-hint">↓</kbd> ·{" "}
          <kbd className="zp-hint">⏎</kbd>
        </span>
      </div>
    </Modal>
  );
}

function PaletteRow({ row, active }: { row: Row; active: string | null }) {
  const { t } = useI18n();
  if (row.kind === "recent")
    return row.hit.kind === "entity" ? (
      <>
        <span className="zp-sigil is-small">{row.hit.sigil}</span>
        <span className="zp-ellipsis">{row.hit.label}</span>
      </>
    ) : (
      <>
        <span
          className="zp-sigil is-small"
          style={{ color: typeColor(row.hit.type) }}
          title={thoughtTypeName(t, row.hit.type)}
        >
          {typeSigil(row.hit.type)}
        </span>
        <span className="zp-ellipsis">{row.hit.label}</span>
        <span className="zp-menu-meta">{thoughtTypeName(t, row.hit.type)}</span>
      </>
    );
  if (row.kind === "command")
    return (
      <>
        <span className="zp-sigil is-small" aria-hidden="true">
          {"dialog" in row.hit ? "›" : "→"}
        </span>
        <span className="zp-ellipsis">{row.hit.label}</span>
      </>
    );
  if (row.kind === "space") {
    const parts = splitSpaceId(row.space.space_id);
    return (
      <>
        <span className="zp-sigil is-small">{sigilOf(row.space.space_id)}</span>
        <span className="zp-ellipsis">{parts.isMind ? t("header.yourMind") : parts.name}</span>
        <SharedBadge spaceId={row.space.space_id} />
        <span className="zp-menu-meta">{parts.owner}</span>
        {row.space.space_id === active ? <Icon name="check" size={14} /> : null}
      </>
    );
  }
  if (row.kind === "local")
    return (
      <>
        <span className="zp-sigil is-small">{row.hit.sigil}</span>
        <span className="zp-ellipsis">{row.hit.label}</span>
        <span className="zp-menu-meta">{row.hit.typeLabel}</span>
      </>
    );
  if (row.kind === "thought")
    return (
      <>
        <span
          className="zp-sigil is-small"
          style={{ color: typeColor(row.hit.type) }}
          title={thoughtTypeName(t, row.hit.type)}
        >
          {typeSigil(row.hit.type)}
        </span>
        <span className="zp-ellipsis">{row.hit.title}</span>
        <span className="zp-menu-meta">{row.hit.hostLabel}</span>
      </>
    );
  const other = row.hit.space_id !== active;
  return (
    <>
      <span className="zp-sigil is-small">{typeDef(row.hit.type).sigil}</span>
      <span className="zp-ellipsis">{row.hit.label}</span>
      <span className="zp-menu-meta">
        {other ? `◈ ${splitSpaceId(row.hit.space_id).owner || row.hit.space_id}` : row.hit.snippet}
      </span>
    </>
  );
}
