// The Map ("/map"): the layer switch, and either the facts layer (the force picture of the
// graph with its controls) or the thinking layer (the tree of thoughts).
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS } from "../../app/events";
import { isTextEntry } from "../../app/keyboard";
import { useNav } from "../../app/NavContext";
import { splitRoute } from "../../app/routes";
import { useStoredFlag } from "../../app/useStoredFlag";
import { EDGE_CATEGORY_KEYS } from "../../edit/schema";
import { unmountOverlay, useOverlays } from "../../edit/overlays";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { ErrorView } from "../../widgets/ErrorView";
import { MapCanvas } from "./MapCanvas";
import { MapControls } from "./MapControls";
import { edgeLegend, searchMatches, typeLegend, visibleGraph } from "./mapModel";
import { ThinkingMap } from "./ThinkingMap";
import "./explore.css";

export const MAP_RELOAD_MS = 5000;
const CONTROLS_KEY = "zephol.graphControls.collapsed";
const RELOAD_ON = [EVENTS.captured, EVENTS.synced];

export function LayerSwitch({
  thinking,
  onChange,
}: {
  thinking: boolean;
  onChange(thinking: boolean): void;
}) {
  const { t } = useI18n();
  return (
    <div className="zp-segmented" role="group" data-testid="layer-switch">
      <button
        type="button"
        className={thinking ? "" : "is-active"}
        aria-pressed={!thinking}
        onClick={() => onChange(false)}
      >
        {t("explore.layer.facts")}
      </button>
      <button
        type="button"
        className={thinking ? "is-active" : ""}
        aria-pressed={thinking}
        onClick={() => onChange(true)}
      >
        {t("explore.layer.thinking")}
      </button>
    </div>
  );
}

export function MapScreen() {
  const nav = useNav();
  const { activeSpaceId } = useApp();
  const { query } = splitRoute(nav.route);
  const thinking = query.get("layer") === "thinking";
  const entity = query.get("entity");
  const setLayer = (th: boolean) => nav.go(th ? "/map?layer=thinking" : "/map", { replace: true });
  return (
    <div className="zp-map" data-testid="screen-map">
      <div className="zp-map-bar">
        <LayerSwitch thinking={thinking} onChange={setLayer} />
      </div>
      {activeSpaceId &&
        (thinking ? (
          <ThinkingMap key={activeSpaceId} spaceId={activeSpaceId} preselect={entity} />
        ) : (
          <FactsMap key={activeSpaceId} spaceId={activeSpaceId} />
        ))}
    </div>
  );
}

function FactsMap({ spaceId }: { spaceId: string }) {
  const { t } = useI18n();
  const nav = useNav();
  const graphQ = useEngineQuery(
    "graph.data",
    { space_id: spaceId },
    { fresh: true, pollMs: MAP_RELOAD_MS, reloadOn: RELOAD_ON },
  );
  const overlays = useOverlays();
  const [minMentions, setMinMentions] = useState(1);
  const [search, setSearch] = useState("");
  const [edgeLabels, setEdgeLabels] = useState(false);
  const [fitSeq, setFitSeq] = useState(0);
  const [collapsed, toggleCollapsed] = useStoredFlag(CONTROLS_KEY, true);
  const searchRef = useRef<HTMLInputElement>(null);

  const view = useMemo(
    () => visibleGraph(graphQ.data, minMentions, overlays),
    [graphQ.data, minMentions, overlays],
  );
  const matches = useMemo(() => searchMatches(view.nodes, search), [view.nodes, search]);
  const types = useMemo(() => typeLegend(view.nodes), [view.nodes]);
  const categories = useMemo(() => edgeLegend(view.edges, EDGE_CATEGORY_KEYS), [view.edges]);
  const open = useCallback(
    (id: string) => {
      if (id.includes("::")) return; // a pack's node has no page in this space
      nav.go(`/entity?id=${encodeURIComponent(id)}&from=map`);
    },
    [nav],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const mod = (e.metaKey || e.ctrlKey) && !e.altKey && e.key.toLowerCase() === "f";
      const slash =
        e.key === "/" && !e.metaKey && !e.ctrlKey && !e.altKey && !isTextEntry(e.target);
      if (!mod && !slash) return;
      e.preventDefault();
      searchRef.current?.focus();
      searchRef.current?.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const graph = graphQ.data;
  const hasNodes = (graph?.nodes?.length ?? 0) > 0 || overlays.length > 0;
  let body: React.ReactNode;
  if (!graph && graphQ.error) {
    body = (
      <ErrorView
        headline={t("explore.map.failed")}
        line={t("explore.map.failedDetail")}
        action={t("explore.retry")}
        onAction={graphQ.reload}
        detail={graphQ.error}
      />
    );
  } else if (!graph) {
    body = (
      <div className="zp-map-loading" data-testid="map-loading" aria-busy="true">
        {[0, 1, 2, 3].map((i) => (
          <div key={i} className="zp-skeleton" />
        ))}
      </div>
    );
  } else if (!hasNodes) {
    body = (
      <div className="zp-empty" data-testid="map-empty">
        <div className="zp-empty-title">{t("explore.map.emptyTitle")}</div>
        <div className="zp-empty-line">{t("explore.map.emptyLine")}</div>
      </div>
    );
  }
  if (body) return <div className="zp-map-state">{body}</div>;

  return (
    <div className="zp-map-stage">
      <MapCanvas
        spaceId={spaceId}
        nodes={view.nodes}
        edges={view.edges}
        matches={matches}
        edgeLabels={edgeLabels}
        fitSeq={fitSeq}
        onOpen={open}
      />
      <MapControls
        nodeCount={view.nodes.length}
        edgeCount={view.edges.length}
        shown={view.nodes.length}
        total={view.total}
        search={search}
        onSearch={setSearch}
        matchCount={matches ? matches.size : null}
        searchRef={searchRef}
        minMentions={minMentions}
        onMinMentions={setMinMentions}
        edgeLabels={edgeLabels}
        onEdgeLabels={setEdgeLabels}
        types={types}
        categories={categories}
        overlays={overlays}
        onUnmount={unmountOverlay}
        collapsed={collapsed}
        onToggle={toggleCollapsed}
        onFit={() => setFitSeq((n) => n + 1)}
      />
    </div>
  );
}
