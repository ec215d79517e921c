// Settings → This Space: the active space, its git remote, sharing to the hosted
// workspace, and deleting it.
import { useApp } from "../../app/AppContext";
import { useI18n } from "../../i18n/i18n";
import { DangerZone } from "./DangerZone";
import { SharedThinking } from "./SharedThinking";
import { WorkspaceShare } from "./WorkspaceShare";
import "./sharing.css";

export function ThisSpacePage() {
  const app = useApp();
  const { t } = useI18n();
  const spaceId = app.activeSpaceId;
  if (!spaceId) {
    return (
      <div className="zp-empty is-left" data-testid="space-page">
        <div className="zp-empty-line">{t("space.none")}</div>
      </div>
    );
  }
  const commits = app.status?.space_id === spaceId ? (app.status.commit_count ?? 0) : 0;
  return (
    <div className="zp-space-page" data-testid="space-page">
      <section className="zp-card zp-space-active">
        <div>
          <div className="zp-eyebrow">{t("space.active")}</div>
          <div className="zp-mono" data-testid="space-active-id">
            {spaceId}
          </div>
        </div>
        <span className="zp-muted">{t("space.commits", { n: commits })}</span>
      </section>
      <SharedThinking key={`remote:${spaceId}`} spaceId={spaceId} />
      <WorkspaceShare key={`cloud:${spaceId}`} spaceId={spaceId} />
      <DangerZone key={`danger:${spaceId}`} spaceId={spaceId} />
    </div>
  );
}
