// Thought mode of the capture dialog: a title, a detail with "@" mentions and "^"
// continuation, the type picker (and a to-do's status and due date).
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { GraphData, Thought } from "../../../engine/types";
import { replaceTrigger, triggerAt, type Trigger } from "../../../edit/captureTrigger";
import { refOf, displayName } from "../../../edit/entityRef";
import { thoughtDisplay, findThought } from "../../../edit/thoughtText";
import { capturedMs } from "../../../edit/thoughtTime";
import { CAPTURE_TODO_STATUSES, THOUGHT_TYPES, isSchemaNode } from "../../../edit/types";
import { useI18n } from "../../../i18n/i18n";
import { DatePicker } from "../../../widgets/DatePicker";
import {
  statusName,
  thoughtTypeName,
  typeColor,
  typeSigil,
} from "../../../widgets/thoughts/labels";
import type { ThoughtDraft } from "./request";

const MAX_MENTIONS = 6;
const MAX_THOUGHTS = 8;

export interface ThoughtFormProps {
  draft: ThoughtDraft;
  onChange: (draft: ThoughtDraft) => void;
  graph: GraphData | null;
  /** The entity the dialog was opened for, if any: "^" lists its thoughts only. */
  hostId: string | null;
  /** The host as resolved from the draft (for the "on …" line). */
  resolvedHost: string | null;
}

interface Option {
  key: string;
  label: string;
  meta: string;
  mark: string;
  color?: string;
  pick: () => void;
}

export function ThoughtForm({ draft, onChange, graph, hostId, resolvedHost }: ThoughtFormProps) {
  const { t } = useI18n();
  const detailRef = useRef<HTMLTextAreaElement>(null);
  const titleRef = useRef<HTMLInputElement>(null);
  const [trigger, setTrigger] = useState<Trigger | null>(null);
  const [cursor, setCursor] = useState(0);
  const pendingCaret = useRef<number | null>(null);
  const set = (change: Partial<ThoughtDraft>) => onChange({ ...draft, ...change });

  useEffect(() => {
    const el = detailRef.current;
    if (el && pendingCaret.current !== null) {
      el.setSelectionRange(pendingCaret.current, pendingCaret.current);
      pendingCaret.current = null;
    }
  });
  useEffect(() => {
    const id = setTimeout(() => titleRef.current?.focus(), 30);
    return () => clearTimeout(id);
  }, []);

  const insert = (text: string, change: Partial<ThoughtDraft> = {}) => {
    const el = detailRef.current;
    if (!el || !trigger) return;
    const r = replaceTrigger(draft.detail, el.selectionStart, trigger, text);
    pendingCaret.current = r.caret;
    setTrigger(null);
    onChange({ ...draft, ...change, detail: r.text });
    el.focus();
  };

  const options: Option[] = [];
  if (trigger?.char === "@") {
    const q = trigger.query.trim().toLowerCase();
    const nodes = (graph?.nodes ?? [])
      .filter((n) => !isSchemaNode(n.id) && n.label.toLowerCase().includes(q))
      .sort((a, b) => (b.references ?? 0) - (a.references ?? 0))
      .slice(0, MAX_MENTIONS);
    for (const n of nodes) {
      options.push({
        key: n.id,
        label: n.label,
        meta: n.type ?? "",
        mark: n.sigil || "·",
        pick: () =>
          insert(`@${n.label} `, {
            labels: draft.labels.includes(n.label) ? draft.labels : [...draft.labels, n.label],
          }),
      });
    }
  } else if (trigger?.char === "^") {
    const q = trigger.query.trim().toLowerCase();
    const pool: Array<{ thought: Thought; host: string }> = [];
    for (const [h, list] of Object.entries(graph?.entity_thinks ?? {})) {
      if (hostId && h !== hostId) continue;
      for (const th of list) if (th.id) pool.push({ thought: th, host: h });
    }
    pool.sort((a, b) => capturedMs(b.thought) - capturedMs(a.thought));
    for (const { thought, host } of pool) {
      const title = thoughtDisplay(thought.body).title;
      if (q && !title.toLowerCase().includes(q)) continue;
      const ref = refOf(graph, host);
      options.push({
        key: thought.id,
        label: title || t("think.untitled"),
        meta: ref ? displayName(ref) : host,
        mark: typeSigil(thought.type),
        color: typeColor(thought.type),
        pick: () => insert("", { continueId: thought.id }),
      });
      if (options.length >= MAX_THOUGHTS) break;
    }
  }
  const listOpen = trigger !== null && (options.length > 0 || !/\s/.test(trigger.query));

  const onDetailKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!listOpen || options.length === 0) return;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      const d = e.key === "ArrowDown" ? 1 : -1;
      setCursor((c) => (c + d + options.length) % options.length);
    } else if ((e.key === "Enter" && !e.metaKey && !e.ctrlKey) || e.key === "Tab") {
      e.preventDefault();
      options[Math.min(cursor, options.length - 1)].pick();
    }
  };

  // Escape closes the list, not the dialog: this listener is added before the dialog's.
  useEffect(() => {
    if (!listOpen) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopImmediatePropagation();
      setTrigger(null);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [listOpen]);

  const continued = draft.continueId ? findThought(graph, draft.continueId) : null;
  const hostRef = resolvedHost ? refOf(graph, resolvedHost) : null;

  return (
    <div className="zp-capture-thought">
      <input
        ref={titleRef}
        className="zp-input is-bare zp-capture-title"
        placeholder={t("capture.titlePh")}
        aria-label={t("capture.titlePh")}
        value={draft.title}
        data-testid="capture-title"
        onChange={(e) => set({ title: e.target.value.replace(/[\r\n]+/g, " ") })}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.metaKey && !e.ctrlKey) {
            e.preventDefault();
            detailRef.current?.focus();
          }
        }}
      />
      <div className="zp-capture-detail-wrap">
        <textarea
          ref={detailRef}
          className="zp-capture-detail"
          placeholder={t("capture.detailPh")}
          aria-label={t("capture.detailPh")}
          value={draft.detail}
          rows={4}
          data-testid="capture-detail"
          onChange={(e) => {
            const el = e.target;
            set({ detail: el.value });
            setTrigger(triggerAt(el.value, el.selectionStart));
            setCursor(0);
          }}
          onKeyDown={onDetailKey}
          onBlur={() => setTimeout(() => setTrigger(null), 150)}
        />
        {listOpen && (
          <div
            className="zp-menu zp-capture-pick"
            role="listbox"
            aria-label={t(trigger.char === "@" ? "capture.mentions" : "capture.continueList")}
            data-testid={trigger.char === "@" ? "mention-list" : "continue-list"}
          >
            {options.length === 0 && (
              <div className="zp-menu-empty">
                {t(trigger.char === "@" ? "capture.mention.empty" : "capture.continue.empty")}
              </div>
            )}
            {options.map((o, i) => (
              <button
                type="button"
                role="option"
                aria-selected={i === cursor}
                key={o.key}
                className={`zp-menu-item${i === cursor ? " is-cursor" : ""}`}
                onMouseDown={(e) => e.preventDefault()}
                onClick={o.pick}
              >
                <span className="zp-capture-mark" style={o.color ? { color: o.color } : undefined}>
                  {o.mark}
                </span>
                <span className="zp-ellipsis">{o.label}</span>
                <span className="zp-menu-meta zp-ellipsis">{o.meta}</span>
              </button>
            ))}
          </div>
        )}
      </div>

      <div className="zp-capture-context">
        {continued && (
          <span className="zp-capture-pill" data-testid="capture-continues">
            <span className="zp-muted">{t("capture.continues")}</span>
            <span className="zp-ellipsis">
              {thoughtDisplay(continued.thought.body).title || t("think.untitled")}
            </span>
            <button
              type="button"
              className="zp-capture-pill-x"
              aria-label={t("capture.continues.remove")}
              onClick={() => set({ continueId: null })}
            >
              ×
            </button>
          </span>
        )}
        {hostRef ? (
          <span className="zp-capture-host" data-testid="capture-host">
            <span className="zp-muted">{t("capture.host")}</span> {displayName(hostRef)}
          </span>
        ) : (
          !hostId && <span className="zp-capture-nohost zp-muted">{t("capture.noHost")}</span>
        )}
      </div>

      <div className="zp-capture-row">
        <span className="zp-capture-label">{t("capture.type")}</span>
        <div className="zp-capture-types" role="radiogroup" aria-label={t("capture.type")}>
          {THOUGHT_TYPES.map((k) => (
            <button
              type="button"
              role="radio"
              aria-checked={draft.type === k}
              key={k}
              className={`zp-chip-btn${draft.type === k ? " is-set" : ""}`}
              data-testid={`capture-type-${k}`}
              onClick={() => set({ type: k })}
            >
              <span style={{ color: typeColor(k) }} aria-hidden="true">
                {typeSigil(k)}
              </span>
              {thoughtTypeName(t, k)}
            </button>
          ))}
        </div>
      </div>
      {draft.type === "todo" && (
        <div className="zp-capture-row">
          <span className="zp-capture-label">{t("capture.status")}</span>
          <div className="zp-segmented zp-capture-status" role="radiogroup">
            {CAPTURE_TODO_STATUSES.map((s) => (
              <button
                type="button"
                role="radio"
                aria-checked={draft.status === s}
                key={s}
                className={draft.status === s ? "is-active" : ""}
                onClick={() => set({ status: s })}
              >
                {statusName(t, s)}
              </button>
            ))}
          </div>
          <DatePicker
            value={draft.due}
            onChange={(due) => set({ due })}
            placeholder={t("capture.due")}
            testId="capture-due"
          />
        </div>
      )}
    </div>
  );
}
