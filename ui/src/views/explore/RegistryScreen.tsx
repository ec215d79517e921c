// The Registry ("/registry"): every entity of the space grouped by type, "In focus" first,
// a search over labels and field values, and in the thinking layer the thoughts by type.
// The list sorts by type, name or recent activity, and a type filter keeps one type.
// The list is virtualised so ten thousand entities scroll like ten.
import { typeDefName } from "../../widgets/thoughts/labels";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useMemo, useRef, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS } from "../../app/events";
import { useNav } from "../../app/NavContext";
import { splitRoute } from "../../app/routes";
import { ageShort } from "../../edit/dates";
import { capturedAt } from "../../edit/thoughtTime";
import { typeDef, type Layer } from "../../edit/types";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { ErrorView } from "../../widgets/ErrorView";
import { LayerSwitch } from "./MapScreen";
import {
  registryTypes,
  registryView,
  type RegistryItem,
  type RegistrySort,
  type ThoughtRow,
} from "./registryModel";
import "./explore.css";

export const REGISTRY_SEARCH_MS = 150;
const RELOAD_ON = [EVENTS.captured, EVENTS.synced];

type Row =
  | { kind: "head"; key: string; title: string; sigil: string; color: string; count: number }
  | { kind: "item"; key: string; item: RegistryItem }
  | { kind: "thought"; key: string; row: ThoughtRow };

const SORTS: readonly RegistrySort[] = ["type", "name", "recent"];
const HEAD_H = 40;
const ROW_H = 36;

export function RegistryScreen() {
  const { t } = useI18n();
  const nav = useNav();
  const { activeSpaceId } = useApp();
  const { query } = splitRoute(nav.route);
  const layer: Layer = query.get("layer") === "knowing" ? "knowing" : "subject";
  const [text, setText] = useState("");
  const [search, setSearch] = useState("");
  const sortWord = query.get("sort");
  const sort: RegistrySort = SORTS.includes(sortWord as RegistrySort)
    ? (sortWord as RegistrySort)
    : "type";
  const only = query.get("type") ?? "";
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());
  const graphQ = useEngineQuery("graph.data", activeSpaceId ? { space_id: activeSpaceId } : null, {
    reloadOn: RELOAD_ON,
  });

  useEffect(() => {
    const timer = setTimeout(() => setSearch(text), REGISTRY_SEARCH_MS);
    return () => clearTimeout(timer);
  }, [text]);

  const view = useMemo(
    () => registryView(graphQ.data, layer, search, { sort, type: only }),
    [graphQ.data, layer, search, sort, only],
  );
  const typeChoices = useMemo(() => registryTypes(graphQ.data, layer), [graphQ.data, layer]);
  const rows = useMemo(() => {
    const out: Row[] = [];
    for (const g of view.groups) {
      const title =
        g.key === "results"
          ? t("explore.reg.results", { n: g.items.length })
          : g.key === "focus"
            ? t("explore.reg.focus", { n: g.items.length })
            : g.key === "all"
              ? t("explore.reg.all", { n: g.items.length })
              : typeDefName(t, { key: g.key, label: g.title });
      out.push({
        kind: "head",
        key: `g:${g.key}`,
        title,
        sigil: g.sigil,
        color: ["results", "focus", "all"].includes(g.key) ? "" : typeDef(g.key).color,
        count: g.items.length,
      });
      if (!closed.has(`g:${g.key}`))
        for (const item of g.items) out.push({ kind: "item", key: `${g.key}:${item.id}`, item });
    }
    for (const g of view.thoughts) {
      const def = typeDef(g.type);
      out.push({
        kind: "head",
        key: `t:${g.type}`,
        title: `${typeDefName(t, def)} · ${t("explore.reg.thoughts")}`,
        sigil: def.sigil,
        color: def.color,
        count: g.rows.length,
      });
      if (!closed.has(`t:${g.type}`))
        for (const row of g.rows)
          out.push({
            kind: "thought",
            key: `t:${g.type}:${row.hostId}:${row.thought.id}:${row.thought.at}`,
            row,
          });
    }
    return out;
  }, [view, closed, t]);

  const scroller = useRef<HTMLDivElement>(null);
  const virtual = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => (rows[i].kind === "head" ? HEAD_H : ROW_H),
    getItemKey: (i) => rows[i].key,
    overscan: 12,
  });

  const toggle = (key: string) =>
    setClosed((was) => {
      const next = new Set(was);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  // The sort and the type live in the address, so Back and a reload keep them.
  const go = (next: { layer?: Layer; sort?: RegistrySort; type?: string }) => {
    const q = new URLSearchParams({ layer: next.layer ?? layer });
    const s = next.sort ?? sort;
    if (s !== "type") q.set("sort", s);
    const ty = next.type ?? (next.layer && next.layer !== layer ? "" : only);
    if (ty) q.set("type", ty);
    nav.go(`/registry?${q.toString()}`, { replace: true });
  };
  const switchLayer = (thinking: boolean) => go({ layer: thinking ? "knowing" : "subject" });

  let state: React.ReactNode = null;
  if (!activeSpaceId) state = <div className="zp-empty-title">{t("explore.reg.noSpace")}</div>;
  else if (!graphQ.data && graphQ.error)
    state = (
      <ErrorView
        headline={t("explore.reg.failed")}
        detail={graphQ.error}
        onAction={graphQ.reload}
        action={t("explore.retry")}
      />
    );
  else if (!graphQ.data)
    state = (
      <div className="zp-map-loading" aria-busy="true">
        {[0, 1, 2, 3, 4].map((i) => (
          <div key={i} className="zp-skeleton" />
        ))}
      </div>
    );
  else if ((graphQ.data.nodes ?? []).length === 0)
    state = (
      <div className="zp-empty" data-testid="registry-empty">
        <div className="zp-empty-title">
          {t("explore.reg.empty1")}
          <em>{t("explore.reg.emptyWord")}</em>
          {t("explore.reg.empty2")}
        </div>
        <div className="zp-empty-line">{t("explore.reg.emptyLine")}</div>
        <div className="zp-empty-line">{t("explore.reg.emptyConnect")}</div>
      </div>
    );

  return (
    <div className="zp-registry" data-testid="screen-registry">
      <div className="zp-registry-bar">
        <h1 className="zp-page-title">{t("route.registry")}</h1>
        <input
          className="zp-input"
          placeholder={t("explore.reg.search")}
          value={text}
          data-testid="registry-search"
          onChange={(e) => setText(e.target.value)}
        />
        <LayerSwitch thinking={layer === "knowing"} onChange={switchLayer} />
      </div>
      <div className="zp-registry-tools">
        <label>
          <span className="zp-muted">{t("explore.reg.sort")}</span>
          <select
            className="zp-input"
            value={sort}
            data-testid="registry-sort"
            onChange={(e) => go({ sort: e.target.value as RegistrySort })}
          >
            {SORTS.map((s) => (
              <option key={s} value={s}>
                {t(`explore.reg.sort.${s}`)}
              </option>
            ))}
          </select>
        </label>
        <label>
          <span className="zp-muted">{t("explore.reg.type")}</span>
          <select
            className="zp-input"
            value={only}
            data-testid="registry-type"
            onChange={(e) => go({ type: e.target.value })}
          >
            <option value="">{t("explore.reg.type.all")}</option>
            {typeChoices.map((d) => (
              <option key={d.key} value={d.key}>
                {typeDefName(t, d)}
              </option>
            ))}
            {only && !typeChoices.some((d) => d.key === only) && (
              <option value={only}>{only}</option>
            )}
          </select>
        </label>
      </div>
      {state ? (
        <div className="zp-map-state">{state}</div>
      ) : rows.length === 0 ? (
        <div className="zp-empty" data-testid="registry-layer-empty">
          <div className="zp-empty-line">{t("explore.reg.layerEmpty")}</div>
        </div>
      ) : (
        <div className="zp-registry-scroll" ref={scroller} data-testid="registry-list">
          <div style={{ height: virtual.getTotalSize(), position: "relative" }}>
            {virtual.getVirtualItems().map((v) => {
              const row = rows[v.index];
              const style: React.CSSProperties = {
                position: "absolute",
                top: 0,
                left: 0,
                right: 0,
                height: v.size,
                transform: `translateY(${v.start}px)`,
              };
              if (row.kind === "head")
                return (
                  <button
                    type="button"
                    key={v.key}
                    style={style}
                    className="zp-registry-head"
                    data-testid="registry-group"
                    data-group={row.key}
                    aria-expanded={!closed.has(row.key)}
                    onClick={() => toggle(row.key)}
                  >
                    <span className="zp-nav-caret">{closed.has(row.key) ? "▸" : "▾"}</span>
                    {row.sigil && <span style={{ color: row.color }}>{row.sigil}</span>}
                    <span className="zp-registry-title">{row.title}</span>
                    {!["g:results", "g:focus", "g:all"].includes(row.key) && (
                      <span className="zp-muted">{row.count}</span>
                    )}
                  </button>
                );
              if (row.kind === "item") {
                const i = row.item;
                return (
                  <button
                    type="button"
                    key={v.key}
                    style={style}
                    className="zp-registry-row"
                    data-testid="registry-item"
                    data-id={i.id}
                    onClick={() => nav.go(`/entity?id=${encodeURIComponent(i.id)}&from=registry`)}
                  >
                    <span className="zp-registry-sigil" style={{ color: i.color }}>
                      {i.sigil}
                    </span>
                    <span className="zp-ellipsis">{i.label}</span>
                    {i.principal && (
                      <span className="zp-registry-star" aria-label="principal">
                        ★
                      </span>
                    )}
                    <span className="zp-muted zp-registry-refs">{i.refs}</span>
                  </button>
                );
              }
              const th = row.row;
              return (
                <button
                  type="button"
                  key={v.key}
                  style={style}
                  className="zp-registry-row"
                  data-testid="registry-thought"
                  onClick={() =>
                    th.thought.id && nav.go(`/think?id=${encodeURIComponent(th.thought.id)}`)
                  }
                >
                  <span
                    className="zp-registry-sigil"
                    style={{ color: typeDef(th.thought.type).color }}
                  >
                    {typeDef(th.thought.type).sigil}
                  </span>
                  <span className="zp-ellipsis">{th.title}</span>
                  <span className="zp-muted zp-registry-refs">
                    {ageShort(capturedAt(th.thought))}
                  </span>
                </button>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}
