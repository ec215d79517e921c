// The capture dialog: a thought about an entity, or a new node. A thought shows in the open
// lists at once and the dialog lets go while it commits; if the commit fails the dialog
// comes back with what was typed and the engine's message. A node commits while the dialog
// waits, so a failure leaves everything in place.
import { useEffect, useMemo, useRef, useState } from "react";
import { useEngine } from "../../../engine/EngineProvider";
import { useEngineQuery } from "../../../engine/useEngineQuery";
import { commitAll } from "../../../edit/commit";
import {
  captureFields,
  captureLinkLabel,
  createdEntityId,
  isLinkToSelf,
} from "../../../edit/captureNode";
import { refOf, type EntityRef } from "../../../edit/entityRef";
import { continuationRecord, relationAdd, thinkAdd } from "../../../edit/operations";
import {
  captureHost,
  captureText,
  displayToChips,
  findThought,
  newThoughtId,
  thoughtDisplay,
} from "../../../edit/thoughtText";
import { isThoughtType, typeDef } from "../../../edit/types";
import { NAME_MAX, nameError } from "../../../edit/validation";
import { forgetDraft, keepDraft, ownNode, readDraft } from "../../../edit/captureDraft";
import { useI18n } from "../../../i18n/i18n";
import { ErrorView } from "../../../widgets/ErrorView";
import { Modal } from "../../../widgets/Modal";
import { useApp } from "../../AppContext";
import { EVENTS, dispatch } from "../../events";
import { readKey, writeKey } from "../../storage";
import { EMPTY_NODE, NodeForm, type NodeDraft } from "./NodeForm";
import type { CaptureRequest, ContinuationFailure, ThoughtDraft } from "./request";
import { commitCapture, showOptimistic, type ThoughtCapture } from "./saveThought";
import { ThoughtForm } from "./ThoughtForm";
import "./capture.css";

export const CAPTURE_MORE_KEY = "zephol.capture.more";

function emptyThought(request: CaptureRequest): ThoughtDraft {
  return {
    title: "",
    detail: "",
    labels: [],
    type: request.type && isThoughtType(request.type) ? request.type : "note",
    status: "todo",
    due: "",
    continueId: request.continueId ?? null,
  };
}

const isEmptyDraft = (d: ThoughtDraft) => !d.title.trim() && !d.detail.trim();

export function CaptureDialog({ request }: { request: CaptureRequest }) {
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const spaceId = app.activeSpaceId;
  const graphQ = useEngineQuery("graph.data", spaceId ? { space_id: spaceId } : {});
  const graph = graphQ.data;

  const hostId = request.hostId ?? null;
  // What was typed last time the dialog closed without saving comes back.
  const [kept0] = useState(() =>
    request.draft || request.continueId
      ? null
      : readDraft<ThoughtDraft, NodeDraft>(spaceId, hostId),
  );
  const [mode, setMode] = useState<"thought" | "node">(() =>
    kept0 && !hostId ? kept0.mode : "thought",
  );
  const [draft, setDraft] = useState<ThoughtDraft>(
    () =>
      request.draft ??
      (kept0 ? { ...emptyThought(request), ...kept0.thought } : emptyThought(request)),
  );
  const [node, setNode] = useState<NodeDraft>(() =>
    kept0 ? { ...EMPTY_NODE, ...kept0.node } : EMPTY_NODE,
  );
  const restored = !!kept0 && (!isEmptyDraft(kept0.thought) || !!kept0.node.name?.trim());
  const [savedNode, setSavedNode] = useState<EntityRef | null>(null);
  const [more, setMore] = useState(() => readKey(CAPTURE_MORE_KEY) === "1");
  const [error, setError] = useState<string | null>(request.error ?? null);
  const [kept, setKept] = useState(!!request.error);
  const [notice, setNotice] = useState<ContinuationFailure | null>(
    request.continuationFailed ?? null,
  );
  const [done, setDone] = useState<string | null>(null);
  const [putBack, setPutBack] = useState<{ draft: ThoughtDraft; message: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const [touched, setTouched] = useState(false);

  // The live dialog, for captures that finish while it is still open ("Capture more").
  const live = useRef({ mounted: true, draft });
  live.current.draft = draft;
  useEffect(() => {
    const l = live.current;
    l.mounted = true;
    return () => {
      l.mounted = false;
    };
  }, []);

  // Every change is kept, so however the dialog closes the draft is there next time.
  useEffect(() => {
    const blank = isEmptyDraft(draft) && !node.name.trim() && !node.note.trim();
    keepDraft(spaceId, hostId, { mode, thought: draft, node }, blank);
  }, [spaceId, hostId, mode, draft, node]);

  const continued = draft.continueId ? findThought(graph, draft.continueId) : null;
  const mentioned = useMemo(
    () =>
      captureHost({
        host: hostId,
        continuedHost: continued?.hostId ?? null,
        detail: displayToChips(draft.detail, draft.labels),
        isEntity: (id) => !!graph?.nodes?.some((n) => n.id === id),
      }),
    [hostId, continued?.hostId, draft.detail, draft.labels, graph],
  );
  // A thought that names no entity is kept on the person's own node.
  const home = useMemo(() => ownNode(graph, app.identity), [graph, app.identity]);
  const resolvedHost = mentioned ?? home;

  const toggleMore = () => {
    setMore((m) => {
      writeKey(CAPTURE_MORE_KEY, m ? "0" : "1");
      return !m;
    });
  };

  function failed(d: ThoughtDraft, message: string) {
    if (!live.current.mounted) {
      app.openCapture({ ...request, draft: d, error: message, continuationFailed: undefined });
    } else if (isEmptyDraft(live.current.draft)) {
      setDraft(d);
      setError(message);
      setKept(true);
    } else {
      setPutBack({ draft: d, message });
    }
  }

  function continuationFailed(f: ContinuationFailure) {
    if (live.current.mounted) setNotice(f);
    else app.openCapture({ hostId: request.hostId, continuationFailed: f });
  }

  function saveThought() {
    setError(null);
    setKept(false);
    const detail = displayToChips(draft.detail, draft.labels);
    const text = captureText(draft.title, detail);
    if (!text) return setError(t("capture.empty"));
    const host = resolvedHost ? refOf(graph, resolvedHost) : null;
    if (!host) return setError(t("capture.noHost"));
    const nowMs = Date.now();
    const id = newThoughtId(host.id, nowMs);
    const at = new Date(nowMs).toISOString();
    const todo = draft.type === "todo";
    const author = app.identity?.user_id || app.identity?.user_name || undefined;
    const input = {
      type: draft.type,
      text,
      at,
      author,
      status: todo ? draft.status : undefined,
      due: todo && draft.due ? draft.due : undefined,
      id,
    };
    const rendered = thinkAdd(host, input);
    if (!rendered.ok) return setError(rendered.message);
    let continuation: ThoughtCapture["continuation"] = null;
    if (continued) {
      const contHost = refOf(graph, continued.hostId);
      const r = contHost ? continuationRecord(continued.thought, contHost, id) : null;
      if (!r || !r.ok) return setError(r ? r.message : t("capture.noHost"));
      continuation = {
        id: continued.thought.id,
        title: thoughtDisplay(continued.thought.body).title || t("think.untitled"),
        record: r.record,
      };
    }
    const capture: ThoughtCapture = {
      hostId: host.id,
      thought: {
        id,
        type: draft.type,
        body: text,
        author: input.author ?? "",
        at,
        status: input.status ?? "",
        due: input.due ?? "",
        mentions: [],
        then: [],
      },
      record: rendered.record,
      continuation,
      draft,
      spaceId,
    };
    showOptimistic(capture);
    forgetDraft(spaceId, hostId);
    app.crystallize(draft.type, thoughtDisplay(text).title);
    if (more) {
      setDraft(emptyThought({ ...request, continueId: undefined }));
      setNotice(null);
      setDone(null);
    } else {
      app.closeDialog();
    }
    void commitCapture(engine, capture, { failed, continuationFailed });
  }

  async function retryContinuation(f: ContinuationFailure) {
    setBusy(true);
    const r = await commitAll(engine, [{ ok: true, record: f.record }], spaceId);
    setBusy(false);
    if (r.ok) {
      setNotice(null);
      setDone(t("capture.continueDone", { title: f.title }));
    } else setNotice({ ...f, message: r.message });
  }

  async function saveNode() {
    setError(null);
    const name = node.name.trim();
    let created = savedNode;
    if (!created) {
      const err = nameError(name);
      if (err) {
        if (err === "Name can't be empty") return setError(t("capture.node.needName"));
        if (err.startsWith("Name can't be longer"))
          return setError(t("capture.node.tooLong", { n: NAME_MAX }));
        return setError(err);
      }
      const fields = captureFields(node.props, node.due || undefined, node.note);
      setBusy(true);
      try {
        const answer = await engine.commitStructured({
          entity: name,
          type: node.type,
          ...(fields ? { fields } : {}),
          ...(spaceId ? { space_id: spaceId } : {}),
        });
        created = {
          id: createdEntityId(answer, name),
          label: name,
          type: node.type,
          sigil: typeDef(node.type).sigil,
          references: 0,
        };
      } catch (e) {
        setBusy(false);
        return setError(t("capture.failed", { message: (e as Error).message }));
      }
      app.crystallize(node.type, name);
    }
    const failedLinks: NodeDraft["links"] = [];
    for (const link of node.links) {
      if (isLinkToSelf(created.id, created.label, link.target)) continue;
      const to = refOf(graph, link.target.id) ?? {
        id: link.target.id,
        label: link.target.label,
        type: "entity",
        sigil: "",
        references: 0,
      };
      const outcome = await commitAll(
        engine,
        [relationAdd(created, captureLinkLabel(link.label), to)],
        spaceId,
        false,
      );
      if (!outcome.ok) failedLinks.push(link);
    }
    setBusy(false);
    dispatch(EVENTS.captured, { id: created.id, space: spaceId });
    if (failedLinks.length > 0) {
      const n = failedLinks.length;
      setSavedNode(created);
      setNode({ ...node, links: failedLinks });
      setError(
        t("capture.node.linksFailed", {
          name: created.label,
          n,
          s: n > 1 ? "s" : "",
          labels: failedLinks.map((l) => l.target.label).join(", "),
        }),
      );
      return;
    }
    setSavedNode(null);
    forgetDraft(spaceId, hostId);
    if (more) setNode(EMPTY_NODE);
    else app.closeDialog();
  }

  const save = () => {
    if (busy) return;
    if (mode === "thought") saveThought();
    else void saveNode();
  };

  const canSaveThought = !isEmptyDraft(draft) && !!resolvedHost;
  // Why Save cannot save yet, said beside it rather than left to guess.
  const blocked =
    mode === "thought"
      ? isEmptyDraft(draft)
        ? t("capture.empty")
        : !resolvedHost
          ? t("capture.noHost")
          : null
      : !node.name.trim()
        ? t("capture.node.needName")
        : null;

  return (
    <Modal label={t("capture.dialog")} onClose={busy ? undefined : app.closeDialog} width={600}>
      <div
        className="zp-capture"
        data-testid="capture-dialog"
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
            e.preventDefault();
            save();
          }
        }}
      >
        <div className="zp-capture-head">
          <span className="zp-eyebrow">{t("capture.eyebrow")}</span>
          {!hostId && (
            <div className="zp-segmented" role="tablist" aria-label={t("capture.mode")}>
              {(["thought", "node"] as const).map((m) => (
                <button
                  type="button"
                  role="tab"
                  aria-selected={mode === m}
                  key={m}
                  className={mode === m ? "is-active" : ""}
                  data-testid={`capture-mode-${m}`}
                  onClick={() => {
                    setMode(m);
                    setError(null);
                  }}
                >
                  {t(`capture.mode.${m}`)}
                </button>
              ))}
            </div>
          )}
        </div>

        {notice && (
          <div className="zp-capture-notice">
            <ErrorView
              compact
              headline={t("capture.continueFailed", {
                title: notice.title,
                message: notice.message,
              })}
              line={t("capture.kept")}
              action={t("capture.retry")}
              onAction={() => void retryContinuation(notice)}
            />
          </div>
        )}
        {done && (
          <p className="zp-capture-done" role="status">
            {done}
          </p>
        )}
        {putBack && (
          <div className="zp-capture-notice" role="alert">
            <span className="zp-error-text">
              {t("capture.failedOther", {
                title: putBack.draft.title || thoughtDisplay(putBack.draft.detail).title,
                message: putBack.message,
              })}
            </span>
            <button
              type="button"
              className="zp-btn"
              onClick={() => {
                setDraft(putBack.draft);
                setPutBack(null);
              }}
            >
              {t("capture.putBack")}
            </button>
          </div>
        )}

        <div className="zp-capture-body">
          {mode === "thought" ? (
            <ThoughtForm
              draft={draft}
              onChange={(d) => {
                setDraft(d);
                setTouched(true);
                if (error && !kept) setError(null);
              }}
              graph={graph}
              hostId={hostId}
              resolvedHost={resolvedHost}
            />
          ) : (
            <NodeForm
              draft={node}
              onChange={(n) => {
                setNode(n);
                setTouched(true);
              }}
              graph={graph}
              spaceId={spaceId}
              locked={!!savedNode}
            />
          )}
        </div>

        <div className="zp-modal-foot zp-capture-foot">
          <div className="zp-capture-status" aria-live="polite">
            {error ? (
              <span className="zp-error-text" data-testid="capture-error">
                {kept ? t("capture.failed", { message: error }) : error}
                {kept && <span className="zp-capture-kept">{t("capture.kept")}</span>}
              </span>
            ) : restored && !touched ? (
              <span className="zp-muted" data-testid="capture-restored">
                {t("capture.restored")}{" "}
                <button
                  type="button"
                  className="zp-link"
                  data-testid="capture-discard"
                  onClick={() => {
                    setDraft(emptyThought(request));
                    setNode(EMPTY_NODE);
                    setTouched(true);
                  }}
                >
                  {t("capture.discard")}
                </button>
              </span>
            ) : blocked && !busy && (mode === "node" || !isEmptyDraft(draft)) ? (
              <span className="zp-muted" data-testid="capture-blocked">
                {blocked}
              </span>
            ) : (
              <span className="zp-muted">{t("capture.hint")}</span>
            )}
          </div>
          <div className="zp-modal-buttons">
            <label className="zp-capture-more">
              <input
                type="checkbox"
                checked={more}
                onChange={toggleMore}
                data-testid="capture-more"
              />
              {t("capture.more")}
            </label>
            <button type="button" className="zp-btn" onClick={app.closeDialog} disabled={busy}>
              {t("capture.cancel")}
            </button>
            <button
              type="button"
              className="zp-btn zp-btn-primary"
              onClick={save}
              disabled={busy || (mode === "thought" ? !canSaveThought : !node.name.trim())}
              title={blocked ?? undefined}
              data-testid="capture-save"
            >
              {busy
                ? t("capture.saving")
                : mode === "thought"
                  ? t("capture.save")
                  : t("capture.node.save")}
            </button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
