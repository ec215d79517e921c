// The Map's thinking layer: the projects on the left, and the radial tree of the chosen
// project's thoughts (or of all thoughts) in the middle, with zoom and a thought card.
import { select } from "d3-selection";
import { zoom, zoomIdentity, type ZoomBehavior } from "d3-zoom";
import { useEffect, useMemo, useRef, useState } from "react";
import { EVENTS } from "../../app/events";
import { useNav } from "../../app/NavContext";
import { ageShort } from "../../edit/dates";
import { thoughtTypeName } from "../../widgets/thoughts/labels";
import { thoughtDisplay } from "../../edit/thoughtText";
import { capturedAt } from "../../edit/thoughtTime";
import { typeDef } from "../../edit/types";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { ErrorView } from "../../widgets/ErrorView";
import { CENTRE_ID, RING, radialTree, thoughtsOf, type HostOf, type TreeNode } from "./radialTree";
import { refOf, displayName } from "../../edit/entityRef";
import { chooseRingLabels, ringLabelChars, ringTextPlacement } from "./radialLabels";

/** Thought titles show from this zoom on (and on the hovered or chosen thought). */
const TITLE_ZOOM = 1.6;

const RELOAD_ON = [EVENTS.captured, EVENTS.synced];
const THINK_ZOOM: [number, number] = [0.5, 8];

export function ThinkingMap({ spaceId, preselect }: { spaceId: string; preselect: string | null }) {
  const { t } = useI18n();
  const nav = useNav();
  const graphQ = useEngineQuery("graph.data", { space_id: spaceId }, { reloadOn: RELOAD_ON });
  const endQ = useEngineQuery(
    "graph.reasoning_endeavors",
    { space_id: spaceId },
    { reloadOn: RELOAD_ON },
  );
  const projects = (endQ.data?.endeavors ?? []).filter((e) => e.type === "project");
  const [host, setHost] = useState<string | null>(preselect);
  const tree = useMemo(() => {
    const thinks = graphQ.data?.entity_thinks;
    // All thoughts group by the entity they are kept on.
    const hostOf = new Map<string, HostOf>();
    if (!host)
      for (const [id, list] of Object.entries(thinks ?? {})) {
        const ref = refOf(graphQ.data, id);
        for (const th of list)
          if (th.id && !hostOf.has(th.id))
            hostOf.set(th.id, { id, label: ref ? displayName(ref) : id });
      }
    return radialTree(thoughtsOf(thinks, host), host ? undefined : (id) => hostOf.get(id) ?? null);
  }, [graphQ.data, host]);
  const [selected, setSelected] = useState<string | null>(null);
  const [hovered, setHovered] = useState<string | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  const zoomRef = useRef<ZoomBehavior<SVGSVGElement, unknown> | null>(null);
  const [tr, setTr] = useState({ x: 0, y: 0, k: 1 });
  const [size, setSize] = useState({ w: 800, h: 600 });

  useEffect(() => {
    const el = svg.current;
    if (!el) return;
    const ro = new ResizeObserver(() => {
      const r = el.getBoundingClientRect();
      setSize({ w: r.width, h: r.height });
    });
    ro.observe(el);
    const z = zoom<SVGSVGElement, unknown>()
      .scaleExtent(THINK_ZOOM)
      .on("zoom", (ev: { transform: { x: number; y: number; k: number } }) =>
        setTr({ x: ev.transform.x, y: ev.transform.y, k: ev.transform.k }),
      );
    zoomRef.current = z;
    select(el).call(z).on("dblclick.zoom", null);
    return () => {
      ro.disconnect();
      select(el).on(".zoom", null);
    };
  }, []);

  const zoomTo = (n: TreeNode | null) => {
    const el = svg.current;
    const z = zoomRef.current;
    if (!el || !z) return;
    const target = n
      ? zoomIdentity.scale(Math.min(8, Math.max(2, tr.k * 2))).translate(-n.x, -n.y)
      : zoomIdentity;
    select(el).call(z.transform, target);
  };

  const byId = new Map(tree.nodes.map((n) => [n.id, n]));
  // Host names keep 11 screen pixels and never cover each other: on the ring they run
  // along the radius (the hosts with the most thoughts first where the ring is crowded);
  // a lone host in the middle is named above its dot.
  const namedHosts = useMemo(
    () =>
      chooseRingLabels(
        tree.nodes
          .filter((n) => !n.thought && n.id !== CENTRE_ID)
          .map((n) => ({ id: n.id, angle: n.angle, radius: n.depth * RING, priority: n.leaves })),
        tr.k,
      ),
    [tree, tr.k],
  );
  const nameChars = ringLabelChars(RING, tr.k);
  const card = byId.get(selected ?? hovered ?? "");
  const cardParts = card?.thought ? thoughtDisplay(card.thought.body) : null;
  const openThought = (id: string) => nav.go(`/think?id=${encodeURIComponent(id)}`);

  return (
    <div className="zp-think" data-testid="map-thinking">
      <nav className="zp-think-side">
        <div className="zp-menu-title">{t("explore.think.title")}</div>
        <button
          type="button"
          className={`zp-menu-item${host === null ? " is-cursor" : ""}`}
          onClick={() => setHost(null)}
        >
          {t("explore.think.all")}
        </button>
        {projects.map((p) => (
          <button
            type="button"
            key={p.id}
            className={`zp-menu-item${host === p.id ? " is-cursor" : ""}`}
            onClick={() => {
              setHost(p.id);
              setSelected(null);
            }}
          >
            <span style={{ color: typeDef("project").color }}>◈</span>
            <span className="zp-ellipsis">{p.label}</span>
          </button>
        ))}
        {endQ.data && projects.length === 0 && (
          <div className="zp-menu-empty">{t("explore.think.noProjects")}</div>
        )}
      </nav>
      <div className="zp-think-stage">
        {!graphQ.data && graphQ.error ? (
          <ErrorView
            headline={t("explore.map.failed")}
            line={t("explore.map.failedDetail")}
            detail={graphQ.error}
          />
        ) : graphQ.data && tree.nodes.length === 0 ? (
          <div className="zp-empty" data-testid="think-empty">
            <div className="zp-empty-line">{t("explore.think.empty")}</div>
          </div>
        ) : null}
        <svg
          ref={svg}
          className="zp-think-svg"
          data-testid="think-tree"
          onClick={(e) => {
            if (e.target === e.currentTarget) {
              setSelected(null);
              zoomTo(null);
            }
          }}
        >
          <g transform={`translate(${tr.x + size.w / 2},${tr.y + size.h / 2}) scale(${tr.k})`}>
            {tree.links.map((l) => {
              const a = byId.get(l.source)!;
              const b = byId.get(l.target)!;
              const d = l.fromCentre
                ? `M${a.x},${a.y} Q${b.x / 2 + b.y / 6},${b.y / 2 - b.x / 6} ${b.x},${b.y}`
                : `M${a.x},${a.y} L${b.x},${b.y}`;
              return <path key={`${l.source}>${l.target}`} d={d} className="zp-think-link" />;
            })}
            {tree.nodes.map((n) =>
              n.id === CENTRE_ID ? (
                <circle key={n.id} r={5} className="zp-think-centre" />
              ) : !n.thought ? (
                <g
                  key={n.id}
                  transform={`translate(${n.x},${n.y})`}
                  className="zp-think-host"
                  data-testid="think-host"
                  data-id={n.id}
                  onMouseEnter={() => setHovered(n.id)}
                  onMouseLeave={() => setHovered(null)}
                >
                  <circle r={6} />
                  {(namedHosts.has(n.id) || hovered === n.id) && (
                    <HostName
                      label={n.label ?? ""}
                      angle={n.depth === 0 ? null : n.angle}
                      scale={tr.k}
                      chars={nameChars}
                    />
                  )}
                  <title>{n.label}</title>
                </g>
              ) : (
                <g
                  key={n.id}
                  transform={`translate(${n.x},${n.y})`}
                  className={`zp-think-node${selected === n.id ? " is-selected" : ""}`}
                  data-testid="think-node"
                  data-id={n.id}
                  data-parent={n.parent ?? ""}
                  onMouseEnter={() => setHovered(n.id)}
                  onMouseLeave={() => setHovered(null)}
                  onClick={(e) => {
                    e.stopPropagation();
                    setSelected(n.id);
                    zoomTo(n);
                  }}
                  onDoubleClick={(e) => {
                    e.stopPropagation();
                    openThought(n.id);
                  }}
                >
                  <circle r={9} style={{ stroke: typeDef(n.thought?.type).color }} />
                  {(tr.k >= TITLE_ZOOM || hovered === n.id || selected === n.id) && (
                    <text y={-14}>{shortTitle(thoughtDisplay(n.thought?.body ?? "").title)}</text>
                  )}
                </g>
              ),
            )}
          </g>
        </svg>
        {card?.thought && cardParts && (
          <div
            className="zp-think-card"
            data-testid="think-card"
            role={selected ? "button" : undefined}
            onClick={() => selected && openThought(card.id)}
          >
            <div className="zp-think-card-head">
              <span style={{ color: typeDef(card.thought.type).color }}>
                {thoughtTypeName(t, card.thought.type)}
              </span>
              <span className="zp-muted">{ageShort(capturedAt(card.thought))}</span>
            </div>
            <strong>{cardParts.title}</strong>
            {cardParts.detail && <p>{cardParts.detail}</p>}
            <div className="zp-muted zp-think-hint">
              {selected ? t("explore.think.hintSelected") : t("explore.think.hint")}
            </div>
          </div>
        )}
      </div>
    </div>
  );
}

/** A node's title cut to `max` characters, "…" marking the cut. */
function shortTitle(title: string, max = 28): string {
  const chars = Array.from(title);
  return chars.length > max ? `${chars.slice(0, max - 1).join("")}…` : title;
}

/** A host's name: along the radius on the ring, above the dot in the middle. */
function HostName(props: { label: string; angle: number | null; scale: number; chars: number }) {
  const { label, angle, scale, chars } = props;
  const style = { fontSize: 11 / scale, strokeWidth: 3 / scale };
  if (angle === null)
    return (
      <text y={-11 / scale} style={style}>
        {shortTitle(label)}
      </text>
    );
  const p = ringTextPlacement(angle);
  return (
    <text
      transform={`rotate(${p.rotate})`}
      x={p.dx / scale}
      dy="0.35em"
      style={{ ...style, textAnchor: p.anchor }}
    >
      {shortTitle(label, chars)}
    </text>
  );
}
