// Today's quick capture box: text, a type (digits 1–8 pick the first eight), and the parents
// the engine suggests for what is being typed. Enter or "Capture" commits one entity.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS, dispatch } from "../../app/events";
import { useEngine } from "../../engine/EngineProvider";
import type { ParentCandidate } from "../../engine/records";
import { createdEntityId } from "../../edit/captureNode";
import { typeDef } from "../../edit/types";
import { NAME_MAX } from "../../edit/validation";
import { useI18n } from "../../i18n/i18n";
import { useDismiss } from "../../widgets/useDismiss";
import { typeName } from "../../widgets/thoughts/labels";

export const MAIN_TYPES = [
  "idea",
  "decision",
  "question",
  "insight",
  "project",
  "event",
  "person",
  "action",
] as const;
export const MORE_TYPES = [
  "goal",
  "blocker",
  "concept",
  "pattern",
  "commitment",
  "feeling",
  "stake",
  "review",
  "resource",
  "tool",
] as const;

const SUGGEST_MS = 300;

export function QuickCapture() {
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const spaceId = app.activeSpaceId;
  const [text, setText] = useState("");
  const [type, setType] = useState("idea");
  const [more, setMore] = useState(false);
  const [candidates, setCandidates] = useState<ParentCandidate[]>([]);
  const [chosen, setChosen] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const moreRef = useDismiss(more, () => setMore(false));
  const seq = useRef(0);

  useEffect(() => {
    const q = text.trim();
    const mine = ++seq.current;
    if (q.length < 2 || !spaceId) {
      setCandidates([]);
      return;
    }
    const timer = setTimeout(() => {
      engine.suggestParents(q, 4, type, spaceId).then(
        (r) => mine === seq.current && setCandidates(r?.candidates ?? []),
        () => mine === seq.current && setCandidates([]),
      );
    }, SUGGEST_MS);
    return () => clearTimeout(timer);
  }, [engine, text, type, spaceId]);

  const shownIds = new Set(candidates.map((c) => c.id));
  const chosenShown = chosen.filter((id) => shownIds.has(id));

  async function capture() {
    const entity = text.trim();
    if (!entity || busy || !spaceId) return;
    if (Array.from(entity).length > NAME_MAX) {
      setError(t("capture.node.tooLong", { n: NAME_MAX }));
      return;
    }
    setBusy(true);
    setError(null);
    const parents = candidates
      .filter((c) => chosenShown.includes(c.id))
      .map((c) => ({ role: c.role, target: c.label }));
    try {
      const answer = await engine.commitStructured({
        space_id: spaceId,
        entity,
        type,
        ...(parents.length ? { parents } : {}),
      });
      // The engine may normalise the name into another id; follow the engine's.
      const id = createdEntityId(answer, entity);
      app.crystallize(type, entity);
      dispatch(EVENTS.captured, { id, space: spaceId });
      setText("");
      setChosen([]);
      setCandidates([]);
    } catch (e) {
      setError(t("today.capture.failed", { message: (e as Error).message }));
    } finally {
      setBusy(false);
    }
  }

  const pickByDigit = (e: KeyboardEvent) => {
    const n = Number(e.key);
    if (!Number.isInteger(n) || n < 1 || n > 8) return false;
    setType(MAIN_TYPES[n - 1]);
    return true;
  };

  return (
    <div className="zp-qc" data-testid="quick-capture">
      <div className="zp-qc-row">
        <input
          className="zp-input zp-qc-input"
          value={text}
          placeholder={t("today.capture.placeholder")}
          aria-label={t("today.capture.placeholder")}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void capture();
            } else if (e.altKey && pickByDigit(e)) e.preventDefault();
          }}
          disabled={!spaceId}
        />
        <button
          type="button"
          className="zp-btn zp-btn-primary"
          disabled={!text.trim() || busy}
          onClick={() => void capture()}
        >
          {t("today.capture.go")}
        </button>
      </div>
      <div
        className="zp-qc-types"
        role="radiogroup"
        aria-label={t("today.capture.type")}
        onKeyDown={(e) => {
          if (e.target instanceof HTMLInputElement) return;
          if (pickByDigit(e)) e.preventDefault();
        }}
      >
        {MAIN_TYPES.map((k, i) => (
          <button
            type="button"
            key={k}
            role="radio"
            aria-checked={type === k}
            className={`zp-qc-type${type === k ? " is-active" : ""}`}
            onClick={() => setType(k)}
            title={`${i + 1}`}
          >
            <span className="zp-qc-sigil" style={{ color: typeDef(k).color }}>
              {typeDef(k).sigil}
            </span>
            {typeName(t, k)}
          </button>
        ))}
        <div className="zp-qc-more" ref={moreRef}>
          <button
            type="button"
            className={`zp-qc-type${(MORE_TYPES as readonly string[]).includes(type) ? " is-active" : ""}`}
            aria-expanded={more}
            onClick={() => setMore((m) => !m)}
          >
            {(MORE_TYPES as readonly string[]).includes(type)
              ? typeName(t, type)
              : t("today.capture.moreTypes")}{" "}
            ▾
          </button>
          {more && (
            <div className="zp-menu zp-qc-menu" role="menu">
              {MORE_TYPES.map((k) => (
                <button
                  type="button"
                  key={k}
                  role="menuitemradio"
                  aria-checked={type === k}
                  className="zp-menu-item"
                  onClick={() => {
                    setType(k);
                    setMore(false);
                  }}
                >
                  <span style={{ color: typeDef(k).color }}>{typeDef(k).sigil}</span>{" "}
                  {typeName(t, k)}
                </button>
              ))}
            </div>
          )}
        </div>
      </div>
      {candidates.length > 0 && (
        <div className="zp-qc-parents" data-testid="quick-capture-parents">
          <span className="zp-muted">{t("today.capture.connects")}</span>
          <div className="zp-chips">
            {candidates.map((c) => {
              const on = chosenShown.includes(c.id);
              return (
                <button
                  type="button"
                  key={c.id}
                  className={`zp-chip is-button${on ? " is-active" : ""}`}
                  aria-pressed={on}
                  onClick={() =>
                    setChosen((list) =>
                      on
                        ? list.filter((x) => x !== c.id)
                        : [...list.filter((x) => shownIds.has(x)), c.id],
                    )
                  }
                >
                  {on ? "✓ " : ""}
                  {c.role} · {c.label}
                </button>
              );
            })}
          </div>
        </div>
      )}
      {error && (
        <div className="zp-error-text" role="alert">
          {error}
        </div>
      )}
    </div>
  );
}
