// Adopts a ready-made schema pack: the list of packs, one pack's types and edge labels,
// and the walk that writes what the space does not have yet.
import { useEffect, useRef, useState } from "react";
import { commitAll } from "../../edit/commit";
import { EDGE_CATEGORIES, customEdges, effectiveTypes } from "../../edit/schema";
import { useEngine } from "../../engine/EngineProvider";
import type { GraphData } from "../../engine/types";
import { Modal } from "../../widgets/Modal";
import { applyPlan, newTypeCount, packPlan, typeExists } from "./packPlan";
import { IDENTITY_PACK, SCHEMA_PACKS, type SchemaPack } from "./schemaPacks";

const CLOSE_AFTER_MS = 300;

function PackCard({ pack, onOpen }: { pack: SchemaPack; onOpen: () => void }) {
  return (
    <button
      type="button"
      className="zp-schema-pack-card"
      onClick={onOpen}
      data-testid={`pack-${pack.id}`}
    >
      <div className="zp-schema-pack-card-head">
        <strong>{pack.title}</strong>
        <span className="zp-count">{pack.types.length} types</span>
      </div>
      <div className="zp-muted">{pack.tagline}</div>
      <div className="zp-chips">
        {pack.types.map((t) => (
          <span key={t.key} className="zp-chip" style={{ color: t.color }}>
            {t.sigil} {t.label}
          </span>
        ))}
      </div>
      <div className="zp-chips">
        {pack.edges.map((e) => (
          <span
            key={e.key}
            className="zp-chip is-dashed"
            style={{ color: EDGE_CATEGORIES[e.category].color }}
            title={`${e.category}: ${e.description}`}
          >
            →{e.label}
          </span>
        ))}
      </div>
      <div className="zp-schema-pack-for">For: {pack.audience}</div>
    </button>
  );
}

export function SchemaPacksDialog(props: {
  spaceId: string;
  graph: GraphData | null;
  onClose: () => void;
  onApplied: () => void;
}) {
  const engine = useEngine();
  const [advanced, setAdvanced] = useState(false);
  const [pack, setPack] = useState<SchemaPack | null>(null);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const types = effectiveTypes(props.graph);
  const applying = progress !== null;

  async function apply(p: SchemaPack) {
    setError(null);
    setProgress({ done: 0, total: p.types.length + p.edges.length });
    // The plan is made from the space as it is now, not from a graph read before the last
    // apply landed, so that a second run writes nothing; each step commits on its own.
    let steps;
    try {
      const now = await engine.call("graph.data", { space_id: props.spaceId }, { fresh: true });
      steps = packPlan(p, effectiveTypes(now), customEdges(now));
    } catch (e) {
      setError((e as Error).message);
      setProgress(null);
      return;
    }
    const outcome = await applyPlan(
      steps,
      async (rendered) => {
        const r = await commitAll(engine, [rendered], props.spaceId, false);
        if (!r.ok) throw new Error(r.message);
      },
      (done) => setProgress({ done, total: steps.length }),
    );
    props.onApplied();
    if (!outcome.ok) {
      setError(outcome.message);
      setProgress(null);
      return;
    }
    timer.current = setTimeout(props.onClose, CLOSE_AFTER_MS);
  }

  const list = advanced ? SCHEMA_PACKS : [IDENTITY_PACK];
  let foot: string;
  if (error) foot = error;
  else if (progress) foot = `Applying… ${progress.done}/${progress.total}`;
  else if (pack)
    foot = `${pack.types.length} types, ${newTypeCount(pack, types)} new added (existing skipped)`;
  else foot = "Need a type no pack has? Define your own in the Schema tab.";

  return (
    <Modal
      label="Schema packs"
      onClose={applying ? undefined : props.onClose}
      locked={applying}
      width={640}
    >
      <div className="zp-modal-body zp-schema-packs" data-testid="schema-packs">
        <div className="zp-eyebrow">Schema packs</div>
        {pack ? (
          <>
            <h2 className="zp-modal-title">{pack.title}</h2>
            <p className="zp-muted">{pack.tagline}</p>
            <div className="zp-schema-pack-section">Node types · {pack.types.length}</div>
            <ul className="zp-schema-pack-rows">
              {pack.types.map((t) => {
                const exists = typeExists(types, t.key);
                return (
                  <li
                    key={t.key}
                    className={exists ? "is-skipped" : ""}
                    data-testid={`pack-type-${t.key}`}
                  >
                    <span className="zp-schema-pack-sigil" style={{ color: t.color }}>
                      {t.sigil}
                    </span>
                    <strong>{t.label}</strong>
                    <span className="zp-muted">{t.description}</span>
                    <span className="zp-schema-pack-tag zp-mono">
                      {exists ? "Skipped (exists)" : `_type_${t.key}`}
                    </span>
                  </li>
                );
              })}
            </ul>
            <div className="zp-schema-pack-section">Edge vocabulary · {pack.edges.length}</div>
            <ul className="zp-schema-pack-rows">
              {pack.edges.map((e) => {
                const look = EDGE_CATEGORIES[e.category];
                return (
                  <li key={e.key}>
                    <span
                      className="zp-schema-pack-line"
                      aria-hidden="true"
                      style={{
                        borderTopColor: look.color,
                        borderTopStyle: look.dash ? "dashed" : "solid",
                      }}
                    />
                    <strong className="zp-mono">→({e.label})</strong>
                    <span className="zp-muted zp-mono">
                      {e.from.join("|")} → {e.to.join("|")} · {e.category}
                    </span>
                  </li>
                );
              })}
            </ul>
          </>
        ) : (
          <>
            <h2 className="zp-modal-title">Pick a pack for your field</h2>
            <p className="zp-muted">What is this Space for?</p>
            <div className="zp-schema-pack-list">
              {list.map((p) => (
                <PackCard key={p.id} pack={p} onOpen={() => setPack(p)} />
              ))}
            </div>
            <button
              type="button"
              className="zp-link zp-schema-pack-more"
              onClick={() => setAdvanced((v) => !v)}
              data-testid="packs-advanced"
            >
              {advanced
                ? "↑ Hide advanced packs"
                : "↓ Show advanced packs (researchers, founders, stocks, …)"}
            </button>
          </>
        )}
      </div>
      <div className="zp-modal-foot">
        <span className={error ? "zp-error-text" : "zp-muted"} data-testid="packs-foot">
          {foot}
        </span>
        <div className="zp-modal-buttons">
          {pack && !applying && (
            <button type="button" className="zp-btn" onClick={() => setPack(null)}>
              ← Back
            </button>
          )}
          {!applying && (
            <button type="button" className="zp-btn" onClick={props.onClose}>
              Close
            </button>
          )}
          {pack && (
            <button
              type="button"
              className="zp-btn zp-btn-primary"
              disabled={applying}
              onClick={() => void apply(pack)}
              data-testid="pack-apply"
            >
              {progress ? `${progress.done}/${progress.total}` : "Apply this pack"}
            </button>
          )}
        </div>
      </div>
    </Modal>
  );
}
