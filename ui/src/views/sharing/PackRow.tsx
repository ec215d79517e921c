// One pack on disk: its name and size, "Open as Space", "Overlay" and "Peek".
import { useState } from "react";
import { isMounted, mountOverlay, unmountOverlay, useOverlays } from "../../edit/overlays";
import { useEngine } from "../../engine/EngineProvider";
import type { PackEntry, PackPreview } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import { formatSize, peekLabels } from "./packsModel";
import { errorText } from "../../edit/errorText";

export interface PackRowProps {
  pack: PackEntry;
  peeking: boolean;
  onPeek: () => void;
  busy: string | null;
  setBusy: (key: string | null) => void;
  onOpen: (path: string) => void;
  onError: (text: string) => void;
}

export function PackRow({ pack, peeking, onPeek, busy, setBusy, onOpen, onError }: PackRowProps) {
  const engine = useEngine();
  const { t } = useI18n();
  useOverlays();
  const mounted = isMounted(pack.path);
  const [preview, setPreview] = useState<PackPreview | "failed" | null>(null);

  async function loadPreview(): Promise<PackPreview> {
    if (preview && preview !== "failed") return preview;
    const p = await engine.previewPack(pack.path);
    setPreview(p);
    return p;
  }

  async function overlay() {
    if (mounted) {
      unmountOverlay(pack.path);
      return;
    }
    setBusy(`overlay:${pack.path}`);
    try {
      const p = await loadPreview();
      mountOverlay({ path: pack.path, namespace: p.namespace, graph: p.graph });
    } catch (e) {
      onError(t("packs.err.overlay", { error: errorText(e) }));
    } finally {
      setBusy(null);
    }
  }

  function peek() {
    onPeek();
    if (!peeking && !preview) {
      loadPreview().catch(() => setPreview("failed"));
    }
  }

  const entities = pack.stats?.entities ?? 0;
  const meta = t("packs.row", { entities, size: formatSize(pack.size) });
  const any = busy !== null;
  return (
    <li className={`zp-pack-row${peeking ? " is-open" : ""}`} data-testid="pack-row">
      <div className="zp-pack-line">
        <span className="zp-pack-mark">◈</span>
        <button type="button" className="zp-pack-name" onClick={peek} title={t("packs.peek.tip")}>
          <span className="zp-pack-title">{pack.name}</span>
          <span className="zp-pack-meta">
            {meta}
            {pack.owner ? ` · ${pack.owner}` : ""}
          </span>
        </button>
        <div className="zp-pack-actions">
          <button
            type="button"
            className="zp-btn"
            title={t("packs.open.tip")}
            disabled={any}
            onClick={() => onOpen(pack.path)}
            data-testid="pack-open"
          >
            {busy === `open:${pack.path}` ? "…" : t("packs.open")}
          </button>
          <button
            type="button"
            className={`zp-btn${mounted ? " is-on" : ""}`}
            title={t("packs.overlay.tip")}
            aria-pressed={mounted}
            disabled={any}
            onClick={() => void overlay()}
            data-testid="pack-overlay"
          >
            {busy === `overlay:${pack.path}`
              ? "…"
              : t(mounted ? "packs.overlaid" : "packs.overlay")}
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-ghost"
            title={t("packs.peek.tip")}
            aria-expanded={peeking}
            onClick={peek}
            data-testid="pack-peek"
          >
            {t(peeking ? "packs.collapse" : "packs.peek")}
          </button>
        </div>
      </div>
      {peeking && <Peek preview={preview} onClose={onPeek} />}
    </li>
  );
}

function Peek({
  preview,
  onClose,
}: {
  preview: PackPreview | "failed" | null;
  onClose: () => void;
}) {
  const { t } = useI18n();
  if (preview === "failed") return null;
  const close = (
    <button
      type="button"
      className="zp-icon-btn zp-pack-peek-close"
      aria-label={t("packs.peek.close")}
      title={t("packs.peek.close")}
      onClick={onClose}
      data-testid="pack-peek-close"
    >
      ×
    </button>
  );
  if (!preview) {
    return (
      <div className="zp-pack-peek" aria-busy="true">
        {[0, 1, 2].map((i) => (
          <span key={i} className="zp-pack-ghost" />
        ))}
        {close}
      </div>
    );
  }
  const { labels, more } = peekLabels(preview.graph);
  return (
    <div className="zp-pack-peek" data-testid="pack-peek-list">
      <div className="zp-chips">
        {labels.map((l, i) => (
          <span key={`${i}:${l}`} className="zp-chip">
            {l}
          </span>
        ))}
        {more > 0 && <span className="zp-chip is-more">{t("packs.more", { n: more })}</span>}
      </div>
      {close}
    </div>
  );
}
