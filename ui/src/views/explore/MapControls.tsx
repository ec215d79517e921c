// The Map's controls panel: counts, node search, the mention minimum, edge labels, the
// legends of types and edge categories, and the packs laid over the Map.
import { typeDefName } from "../../widgets/thoughts/labels";
import { useI18n } from "../../i18n/i18n";
import { EDGE_CATEGORIES, EDGE_CATEGORY_KEYS, type EdgeCategory } from "../../edit/schema";
import type { Overlay } from "../../edit/overlays";
import type { TypeLegendRow } from "./mapModel";

export interface MapControlsProps {
  nodeCount: number;
  edgeCount: number;
  shown: number;
  total: number;
  search: string;
  onSearch(text: string): void;
  matchCount: number | null;
  searchRef: React.RefObject<HTMLInputElement | null>;
  minMentions: number;
  onMinMentions(n: number): void;
  edgeLabels: boolean;
  onEdgeLabels(on: boolean): void;
  types: TypeLegendRow[];
  categories: EdgeCategory[];
  overlays: readonly Overlay[];
  onUnmount(path: string): void;
  collapsed: boolean;
  onToggle(): void;
  onFit(): void;
}

function dashCss(c: EdgeCategory): "dashed" | "solid" {
  return EDGE_CATEGORIES[c].dash ? "dashed" : "solid";
}

export function MapControls(p: MapControlsProps) {
  const { t } = useI18n();
  return (
    <aside
      className="zp-map-controls"
      data-testid="map-controls"
      aria-label={t("explore.map.controls")}
    >
      <div className="zp-map-controls-head">
        <button
          type="button"
          className="zp-map-counts"
          aria-expanded={!p.collapsed}
          onClick={p.onToggle}
          data-testid="map-controls-toggle"
        >
          <span className="zp-nav-caret" aria-hidden="true">
            {p.collapsed ? "▸" : "▾"}
          </span>
          {/* The counts and their words: the words go under the counts when both do not fit. */}
          <span className="zp-map-counts-text">
            <strong data-testid="map-counts">
              {p.nodeCount} · {p.edgeCount}
            </strong>
            <span className="zp-muted">{t("explore.map.nodesEdges")}</span>
          </span>
        </button>
        <button
          type="button"
          className="zp-btn zp-btn-ghost"
          onClick={p.onFit}
          data-testid="map-fit"
        >
          {t("explore.map.fit")}
        </button>
      </div>
      <div className="zp-map-search">
        <input
          ref={p.searchRef}
          className="zp-input"
          placeholder={t("explore.map.search")}
          value={p.search}
          data-testid="map-search"
          onChange={(e) => p.onSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.preventDefault();
              p.onSearch("");
              e.currentTarget.blur();
            }
          }}
        />
        {p.matchCount !== null && (
          <span className="zp-muted zp-map-matches" data-testid="map-matches">
            {t("explore.map.matches", { n: p.matchCount })}
          </span>
        )}
      </div>
      {!p.collapsed && (
        <div className="zp-map-controls-body">
          <label className="zp-map-row">
            <span data-testid="map-min-caption">
              {t("explore.map.minMentions")} {p.minMentions} · {p.shown}/{p.total}
            </span>
            <input
              type="range"
              min={1}
              max={10}
              step={1}
              value={p.minMentions}
              data-testid="map-min"
              onChange={(e) => p.onMinMentions(Number(e.target.value))}
            />
          </label>
          <label className="zp-map-row is-inline">
            <input
              type="checkbox"
              checked={p.edgeLabels}
              onChange={(e) => p.onEdgeLabels(e.target.checked)}
            />
            <span>{t("explore.map.edgeLabels")}</span>
          </label>
          {p.types.length > 0 && (
            <div className="zp-map-legend">
              <div className="zp-menu-title">{t("explore.map.types")}</div>
              {p.types.map((r) => (
                <div key={r.type} className="zp-map-legend-row">
                  <span className="zp-map-dot" style={{ borderColor: r.color, color: r.color }}>
                    {r.sigil}
                  </span>
                  <span className="zp-ellipsis">
                    {typeDefName(t, { key: r.type, label: r.label })}
                  </span>
                  <span className="zp-muted">{r.count}</span>
                </div>
              ))}
            </div>
          )}
          {p.categories.length > 0 && (
            <div className="zp-map-legend">
              <div className="zp-menu-title">{t("explore.map.edges")}</div>
              {EDGE_CATEGORY_KEYS.filter((c) => p.categories.includes(c)).map((c) => (
                <div key={c} className="zp-map-legend-row">
                  <span
                    className="zp-map-line"
                    style={{
                      borderTopColor: EDGE_CATEGORIES[c].color,
                      borderTopStyle: dashCss(c),
                      opacity: EDGE_CATEGORIES[c].opacity + 0.2,
                    }}
                  />
                  <span>{t(`explore.edge.${c}`)}</span>
                </div>
              ))}
            </div>
          )}
          {p.overlays.length > 0 && (
            <div className="zp-map-legend" data-testid="map-overlays">
              {p.overlays.map((o) => (
                <div key={o.path} className="zp-map-legend-row">
                  <span className="zp-ellipsis">✦ {o.namespace}</span>
                  <span className="zp-muted">
                    {t("explore.map.objects", { n: o.graph.nodes?.length ?? 0 })}
                  </span>
                  <button
                    type="button"
                    className="zp-btn zp-btn-ghost"
                    onClick={() => p.onUnmount(o.path)}
                  >
                    {t("explore.map.unmount")}
                  </button>
                </div>
              ))}
            </div>
          )}
        </div>
      )}
    </aside>
  );
}
