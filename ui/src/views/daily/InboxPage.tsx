// The Inbox: proposals an AI tool or the desktop filed, waiting for the user's decision, and
// the first-run setup row while it is due.
import { typeName } from "../../widgets/thoughts/labels";
import { useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS, dispatch } from "../../app/events";
import { useInbox } from "../../app/inbox/InboxProvider";
import { KEYS, writeKey } from "../../app/storage";
import type { Proposal } from "../../engine/records";
import { typeDef } from "../../edit/types";
import { useI18n } from "../../i18n/i18n";
import { ProposalDetail } from "./ProposalDetail";
import { gateOf, selectedId, sourceName } from "./inboxModel";
import "./daily.css";

const SETUP_ROW = "__setup";

export function InboxPage() {
  const { t } = useI18n();
  const { activeSpaceId, openDialog } = useApp();
  const inbox = useInbox();
  const [picked, setPicked] = useState<string | null>(null);
  // Proposals decided here stay hidden until the next read drops them.
  const [decided, setDecided] = useState<string[]>([]);
  const [setupClosed, setSetupClosed] = useState(false);

  const proposals = inbox.proposals.filter((p) => !decided.includes(p.id));
  const showSetup = inbox.setupDue && !setupClosed;
  const ids = [...(showSetup ? [SETUP_ROW] : []), ...proposals.map((p) => p.id)];
  const current = selectedId(ids, picked);
  const proposal = proposals.find((p) => p.id === current) ?? null;

  const finishSetup = () => {
    if (activeSpaceId) writeKey(KEYS.onboarded(activeSpaceId), "1");
    setSetupClosed(true);
    dispatch(EVENTS.inboxChanged);
  };

  return (
    <div className="zp-page zp-inbox" data-testid="screen-inbox">
      <div className="zp-page-head">
        <h1 className="zp-page-title">{t("route.inbox")}</h1>
        <p className="zp-page-lede">{t("inbox.lede")}</p>
      </div>
      {inbox.error && (
        <div className="zp-error-text" role="alert" data-testid="inbox-error">
          {t("inbox.read_failed", { error: inbox.error })}
        </div>
      )}
      {ids.length === 0 ? (
        <div className="zp-empty" data-testid="inbox-empty">
          <div className="zp-empty-title">{t("inbox.empty.title")}</div>
          <div className="zp-empty-line">{t("inbox.empty.body")}</div>
        </div>
      ) : (
        <div className="zp-inbox-split">
          <ul className="zp-inbox-list" aria-label={t("route.inbox")}>
            {showSetup && (
              <li>
                <button
                  type="button"
                  className={`zp-inbox-row${current === SETUP_ROW ? " is-active" : ""}`}
                  onClick={() => {
                    setPicked(SETUP_ROW);
                    openDialog("setup");
                  }}
                  data-testid="inbox-setup-row"
                >
                  <span className="zp-inbox-title">{t("inbox.setup.title")}</span>
                  <span className="zp-inbox-body">이름 · 작업 중 · 핵심 사람</span>
                  <span className="zp-inbox-meta">{t("inbox.setup.meta")}</span>
                </button>
              </li>
            )}
            {proposals.map((p) => (
              <ProposalRow
                key={p.id}
                proposal={p}
                active={current === p.id}
                onPick={() => setPicked(p.id)}
              />
            ))}
          </ul>
          <div className="zp-inbox-detail">
            {current === SETUP_ROW ? (
              <div className="zp-card zp-inbox-setup" data-testid="inbox-setup">
                <h2 className="zp-inbox-detail-title">{t("inbox.setup.title")}</h2>
                <p className="zp-muted">{t("inbox.setup.detail")}</p>
                <div className="zp-inbox-actions">
                  <button
                    type="button"
                    className="zp-btn zp-btn-primary"
                    data-testid="inbox-setup-open"
                    onClick={() => openDialog("setup")}
                  >
                    {t("inbox.setup.open")}
                  </button>
                  <button type="button" className="zp-btn" onClick={finishSetup}>
                    {t("inbox.setup.later")}
                  </button>
                </div>
              </div>
            ) : proposal && activeSpaceId ? (
              <ProposalDetail
                key={proposal.id}
                spaceId={activeSpaceId}
                proposal={proposal}
                onDecided={() => setDecided((d) => [...d, proposal.id])}
              />
            ) : null}
          </div>
        </div>
      )}
    </div>
  );
}

function ProposalRow(props: { proposal: Proposal; active: boolean; onPick: () => void }) {
  const { t } = useI18n();
  const { proposal: p, active, onPick } = props;
  const gate = gateOf(p);
  const source = sourceName(p.source);
  return (
    <li>
      <button
        type="button"
        className={`zp-inbox-row${active ? " is-active" : ""}`}
        onClick={onPick}
        data-testid="inbox-row"
        data-id={p.id}
      >
        <span className="zp-inbox-title">
          <span className="zp-d-sigil" style={{ color: typeDef(p.type).color }}>
            {typeDef(p.type).sigil}
          </span>
          {p.title}
          {gate && <span className="zp-badge is-amber">{t(`inbox.badge.${gate}`)}</span>}
        </span>
        {(p.body || p.context) && (
          <span className="zp-inbox-body">{(p.body || p.context || "").slice(0, 140)}</span>
        )}
        <span className="zp-inbox-meta">
          {typeName(t, p.type)}
          {source ? ` · ${t("inbox.via", { tool: source })}` : ""}
        </span>
      </button>
    </li>
  );
}
