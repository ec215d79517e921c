// "⧉ shared" beside a space that was shared to the hosted workspace.
import { useCloudRecords } from "../../app/cloud/useCloud";
import { useI18n } from "../../i18n/i18n";
import "./cloud.css";

export function formatShareDate(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleDateString();
}

export function SharedBadge({ spaceId }: { spaceId: string | null | undefined }) {
  const { shares } = useCloudRecords();
  const { t } = useI18n();
  const share = spaceId ? shares[spaceId] : undefined;
  if (!share) return null;
  const tip = t("cloud.badge.tip", { date: formatShareDate(share.shared_at), by: share.by });
  return (
    <span className="zp-shared-badge" title={tip} data-testid="shared-badge">
      {t("cloud.badge")}
    </span>
  );
}
