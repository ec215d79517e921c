// Schema: the space's effective type list on the left, the editor for the chosen type (or
// a new one) on the right, and the schema packs.
import { useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS, dispatch } from "../../app/events";
import { effectiveTypes } from "../../edit/schema";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useEdit } from "../../widgets/useEdit";
import { SchemaPacksDialog } from "./SchemaPacksDialog";
import { TypeEditor } from "./TypeEditor";
import { builtinOf } from "./schemaModel";
import { useI18n } from "../../i18n/i18n";
import { typeName } from "../../widgets/thoughts/labels";

const RELOAD_ON = [EVENTS.captured];

export function SchemaPage() {
  const { activeSpaceId } = useApp();
  // "t" names the types in the list below.
  const { t: tr } = useI18n();
  const edit = useEdit();
  const [selected, setSelected] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [packs, setPacks] = useState(false);
  const graph = useEngineQuery("graph.data", activeSpaceId ? { space_id: activeSpaceId } : null, {
    reloadOn: RELOAD_ON,
  });

  if (!activeSpaceId) return <p className="zp-muted">{tr("schema.noSpace")}</p>;
  const types = effectiveTypes(graph.data);
  const current = creating ? null : (types.find((t) => t.key === selected) ?? null);

  return (
    <div className="zp-schema" data-testid="schema-page">
      <aside className="zp-schema-list">
        <div className="zp-schema-list-head">
          <h2>{tr("schema.title")}</h2>
          <div className="zp-schema-actions">
            <button
              type="button"
              className="zp-btn zp-btn-primary"
              onClick={() => {
                edit.clear();
                setCreating(true);
              }}
              data-testid="schema-new-type"
            >
              + {tr("schema.newType")}
            </button>
            <button
              type="button"
              className="zp-btn"
              title={tr("schema.importPack.tip")}
              onClick={() => setPacks(true)}
              data-testid="schema-import-pack"
            >
              {tr("schema.importPack")}
            </button>
          </div>
        </div>
        {!graph.data && !graph.error ? (
          <div aria-busy="true">
            {[0, 1, 2, 3, 4].map((i) => (
              <div key={i} className="zp-skeleton-row" />
            ))}
          </div>
        ) : (
          <ul className="zp-schema-types">
            {types.map((t) => (
              <li key={t.key}>
                <button
                  type="button"
                  className={`zp-schema-type${!creating && selected === t.key ? " is-active" : ""}`}
                  onClick={() => {
                    edit.clear();
                    setCreating(false);
                    setSelected(t.key);
                  }}
                  data-testid={`schema-type-${t.key}`}
                >
                  <span className="zp-type-sigil" style={{ color: t.color }}>
                    {t.sigil}
                  </span>
                  <span className="zp-schema-type-label">
                    {builtinOf(t.key) ? typeName(tr, t.key) : t.label}
                  </span>
                  {!builtinOf(t.key) && (
                    <span className="zp-schema-custom">{tr("schema.custom")}</span>
                  )}
                </button>
              </li>
            ))}
          </ul>
        )}
        {graph.error && <p className="zp-error-text">{graph.error}</p>}
      </aside>
      <section className="zp-schema-editor">
        {creating || current ? (
          <TypeEditor
            key={creating ? "new" : JSON.stringify(current)}
            type={current}
            edit={edit}
            onSaved={(key) => {
              setCreating(false);
              setSelected(key);
            }}
            onCancel={() => setCreating(false)}
          />
        ) : (
          <div className="zp-empty" data-testid="schema-empty">
            <div className="zp-empty-title">{tr("schema.pick")}</div>
            <div className="zp-empty-line">
              {tr("schema.pick.a")}
              <strong>+ {tr("schema.newType")}</strong>
              {tr("schema.pick.b")}
            </div>
          </div>
        )}
      </section>
      {packs && (
        <SchemaPacksDialog
          spaceId={activeSpaceId}
          graph={graph.data}
          onClose={() => setPacks(false)}
          onApplied={() => dispatch(EVENTS.captured)}
        />
      )}
    </div>
  );
}
