// Node mode of the capture dialog: name, note, type, due date, properties and links, with
// suggested parents from the engine 300 ms after the name stops changing.
import { useEffect, useState } from "react";
import { useEngine } from "../../../engine/EngineProvider";
import type { GraphData } from "../../../engine/types";
import type { ParentCandidate } from "../../../engine/records";
import { NODE_TYPES } from "../../../edit/captureNode";
import { isSchemaNode, typeDef } from "../../../edit/types";
import { useI18n } from "../../../i18n/i18n";
import { DatePicker } from "../../../widgets/DatePicker";

export interface NodeLink {
  label: string;
  target: { id: string; label: string };
}

export interface NodeDraft {
  name: string;
  note: string;
  type: string;
  due: string;
  props: Array<{ name: string; value: string }>;
  links: NodeLink[];
}

export const EMPTY_NODE: NodeDraft = {
  name: "",
  note: "",
  type: "project",
  due: "",
  props: [],
  links: [],
};

const SUGGEST_DELAY_MS = 300;
const LINK_LABELS = [
  "related_to",
  "part_of",
  "works_on",
  "belongs_to",
  "depends_on",
  "uses",
  "owns",
  "about",
  "contains",
  "leads_to",
  "collaborates_with",
  "reports_to",
];

export interface NodeFormProps {
  draft: NodeDraft;
  onChange: (draft: NodeDraft) => void;
  graph: GraphData | null;
  spaceId: string | null;
  /** Set once the entity is saved and only links are left to retry. */
  locked: boolean;
}

export function NodeForm({ draft, onChange, graph, spaceId, locked }: NodeFormProps) {
  const { t } = useI18n();
  const engine = useEngine();
  const set = (change: Partial<NodeDraft>) => onChange({ ...draft, ...change });
  const [suggested, setSuggested] = useState<ParentCandidate[]>([]);
  const [search, setSearch] = useState("");

  const name = draft.name.trim();
  useEffect(() => {
    if (locked || Array.from(name).length < 2) {
      setSuggested([]);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      engine.suggestParents(name, 4, draft.type, spaceId ?? undefined).then(
        (r) => live && setSuggested(Array.isArray(r?.candidates) ? r.candidates : []),
        () => live && setSuggested([]),
      );
    }, SUGGEST_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [engine, name, draft.type, spaceId, locked]);

  const addLink = (label: string, target: { id: string; label: string }) => {
    if (draft.links.some((l) => l.target.id === target.id && l.label === label)) return;
    set({ links: [...draft.links, { label, target }] });
  };

  const q = search.trim().toLowerCase();
  const matches = q
    ? (graph?.nodes ?? [])
        .filter((n) => !isSchemaNode(n.id) && n.label.toLowerCase().includes(q))
        .sort((a, b) => (b.references ?? 0) - (a.references ?? 0))
        .slice(0, 6)
    : [];
  const fresh = suggested.filter((c) => !draft.links.some((l) => l.target.id === c.id));

  return (
    <div className="zp-capture-node">
      <label className="zp-field-label" htmlFor="zp-capture-name">
        {t("capture.node.name")}
      </label>
      <input
        id="zp-capture-name"
        className="zp-input"
        placeholder={t("capture.node.namePh")}
        value={draft.name}
        disabled={locked}
        data-testid="capture-node-name"
        onChange={(e) => set({ name: e.target.value.replace(/[\r\n]+/g, " ") })}
      />
      <label className="zp-field-label" htmlFor="zp-capture-note">
        {t("capture.node.note")}
      </label>
      <textarea
        id="zp-capture-note"
        className="zp-capture-detail is-boxed"
        placeholder={t("capture.node.notePh")}
        rows={2}
        value={draft.note}
        disabled={locked}
        data-testid="capture-node-note"
        onChange={(e) => set({ note: e.target.value })}
      />
      <div className="zp-capture-row">
        <span className="zp-capture-label">{t("capture.node.type")}</span>
        <div className="zp-capture-types" role="radiogroup" aria-label={t("capture.node.type")}>
          {NODE_TYPES.map((k) => (
            <button
              type="button"
              role="radio"
              aria-checked={draft.type === k}
              key={k}
              disabled={locked}
              className={`zp-chip-btn${draft.type === k ? " is-set" : ""}`}
              data-testid={`capture-node-type-${k}`}
              onClick={() => set({ type: k })}
            >
              <span style={{ color: typeDef(k).color }} aria-hidden="true">
                {typeDef(k).sigil}
              </span>
              {t(`capture.nodeType.${k}`)}
            </button>
          ))}
        </div>
      </div>
      <div className="zp-capture-row">
        <span className="zp-capture-label">{t("capture.node.due")}</span>
        <DatePicker
          value={draft.due}
          onChange={(due) => set({ due })}
          disabled={locked}
          testId="capture-node-due"
        />
      </div>

      <div className="zp-capture-section">
        <div className="zp-capture-section-head">
          <span>{t("capture.node.props")}</span>
          <button
            type="button"
            className="zp-link"
            disabled={locked}
            onClick={() => set({ props: [...draft.props, { name: "", value: "" }] })}
          >
            + {t("capture.node.addProp")}
          </button>
        </div>
        {draft.props.map((p, i) => (
          <div className="zp-capture-pair" key={i}>
            <input
              className="zp-input"
              placeholder={t("capture.node.propName")}
              aria-label={t("capture.node.propName")}
              value={p.name}
              disabled={locked}
              onChange={(e) =>
                set({
                  props: draft.props.map((x, j) => (j === i ? { ...x, name: e.target.value } : x)),
                })
              }
            />
            <input
              className="zp-input"
              placeholder={t("capture.node.propValue")}
              aria-label={t("capture.node.propValue")}
              value={p.value}
              disabled={locked}
              onChange={(e) =>
                set({
                  props: draft.props.map((x, j) => (j === i ? { ...x, value: e.target.value } : x)),
                })
              }
            />
            <button
              type="button"
              className="zp-icon-btn"
              aria-label={t("capture.node.remove")}
              disabled={locked}
              onClick={() => set({ props: draft.props.filter((_, j) => j !== i) })}
            >
              ×
            </button>
          </div>
        ))}
      </div>

      <div className="zp-capture-section">
        <div className="zp-capture-section-head">
          <span>{t("capture.node.links")}</span>
        </div>
        {draft.links.map((l, i) => (
          <div className="zp-capture-pair" key={`${l.target.id}-${i}`} data-testid="capture-link">
            <input
              className="zp-input"
              list="zp-capture-link-labels"
              aria-label={t("capture.node.linkLabel")}
              value={l.label}
              onChange={(e) =>
                set({
                  links: draft.links.map((x, j) => (j === i ? { ...x, label: e.target.value } : x)),
                })
              }
            />
            <span className="zp-capture-link-target zp-ellipsis">→ {l.target.label}</span>
            <button
              type="button"
              className="zp-icon-btn"
              aria-label={t("capture.node.remove")}
              onClick={() => set({ links: draft.links.filter((_, j) => j !== i) })}
            >
              ×
            </button>
          </div>
        ))}
        <datalist id="zp-capture-link-labels">
          {LINK_LABELS.map((l) => (
            <option key={l} value={l} />
          ))}
        </datalist>
        <div className="zp-capture-link-search">
          <input
            className="zp-input"
            placeholder={t("capture.node.linkSearch")}
            aria-label={t("capture.node.linkSearch")}
            value={search}
            data-testid="capture-link-search"
            onChange={(e) => setSearch(e.target.value)}
          />
          {matches.length > 0 && (
            <div className="zp-menu zp-capture-pick" role="listbox">
              {matches.map((n) => (
                <button
                  type="button"
                  role="option"
                  aria-selected={false}
                  key={n.id}
                  className="zp-menu-item"
                  onClick={() => {
                    addLink("related_to", { id: n.id, label: n.label });
                    setSearch("");
                  }}
                >
                  <span className="zp-capture-mark">{n.sigil || "·"}</span>
                  <span className="zp-ellipsis">{n.label}</span>
                  <span className="zp-menu-meta">{n.type}</span>
                </button>
              ))}
            </div>
          )}
        </div>
        {fresh.length > 0 && (
          <div className="zp-capture-suggested" data-testid="capture-suggested">
            <span className="zp-capture-label">{t("capture.node.suggested")}</span>
            {fresh.map((c) => (
              <button
                type="button"
                key={c.id}
                className="zp-chip-btn"
                onClick={() => addLink(c.role, { id: c.id, label: c.label })}
              >
                <span className="zp-muted">{c.role}</span> {c.label}
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
