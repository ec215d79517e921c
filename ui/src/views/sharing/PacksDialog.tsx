// The Packs dialog: export the active space as a signed pack, list the packs on disk,
// open one as a space, lay it over the Map or peek inside. Failures are shown.
import { useCallback, useEffect, useState } from "react";
import { useApp } from "../../app/AppContext";
import { pickPath } from "../../app/dialogs/fileDialog";
import { useEngine } from "../../engine/EngineProvider";
import type { ExportedPack, PackEntry } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import { PackRow } from "./PackRow";
import { PACK_EXT, PACK_FILTER, formatSize, lastSegment } from "./packsModel";
import { errorText } from "../../edit/errorText";
import { useOpenPackAsSpace } from "./usePackActions";
import "./sharing.css";

function joinPath(dir: string, name: string): string {
  return dir ? `${dir.replace(/\/+$/, "")}/${name}` : name;
}

export function PacksDialog() {
  const engine = useEngine();
  const app = useApp();
  const { t } = useI18n();
  const openAsSpace = useOpenPackAsSpace();
  const [packs, setPacks] = useState<PackEntry[] | null>(null);
  const [dir, setDir] = useState("");
  const [exported, setExported] = useState<ExportedPack | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [peeking, setPeeking] = useState<string | null>(null);
  const space = app.activeSpaceId;
  const filters = [{ name: t("packs.filter"), ...PACK_FILTER }];

  const reload = useCallback(async () => {
    try {
      const r = await engine.listPacks();
      setPacks(Array.isArray(r?.packs) ? r.packs : []);
      setDir(typeof r?.dir === "string" ? r.dir : "");
    } catch (e) {
      setPacks([]);
      setError(t("packs.err.list", { error: errorText(e) }));
    }
  }, [engine, t]);

  useEffect(() => {
    void reload();
  }, [reload]);

  async function exportSpace() {
    if (!space) return;
    setError(null);
    const path = await pickPath(engine, {
      mode: "save",
      defaultPath: joinPath(dir, lastSegment(space) + PACK_EXT),
      filters,
    });
    if (path === null) return;
    setBusy("export");
    try {
      setExported(await engine.exportPack(space, path));
      await reload();
    } catch (e) {
      setError(t("packs.err.export", { error: errorText(e) }));
    } finally {
      setBusy(null);
    }
  }

  async function open(path: string, key: string) {
    setError(null);
    setBusy(key);
    try {
      await openAsSpace(path);
      app.closeDialog();
    } catch (e) {
      setError(t("packs.err.import", { error: errorText(e) }));
      setBusy(null);
    }
  }

  async function importPack() {
    setError(null);
    const path = await pickPath(engine, { mode: "open", defaultPath: dir, filters });
    if (path !== null) await open(path, "import");
  }

  async function showInFolder(path: string) {
    try {
      await engine.showInFolder(path);
    } catch (e) {
      setError(errorText(e));
    }
  }

  return (
    <Modal label={t("packs.title")} onClose={busy ? undefined : app.closeDialog} width={640}>
      <div className="zp-modal-body zp-packs" data-testid="packs-dialog">
        <h2 className="zp-modal-title">{t("packs.title")}</h2>
        <p className="zp-muted">{t("packs.line")}</p>

        {exported ? (
          <div className="zp-pack-result" data-testid="pack-exported">
            <span className="zp-pack-star">✦</span>
            <div className="zp-pack-result-text">
              <div className="zp-pack-title zp-mono">{exported.filename}</div>
              <div className="zp-pack-meta">
                {t("packs.stats", {
                  entities: exported.stats?.entities ?? 0,
                  edges: exported.stats?.edges ?? 0,
                  size: formatSize(exported.size),
                })}
              </div>
            </div>
            <button
              type="button"
              className="zp-btn"
              onClick={() => void showInFolder(exported.path)}
            >
              {t("packs.showInFolder")}
            </button>
            <button type="button" className="zp-btn zp-btn-ghost" onClick={() => setExported(null)}>
              {t("packs.exportAgain")}
            </button>
          </div>
        ) : (
          <button
            type="button"
            className="zp-btn zp-btn-primary zp-pack-export"
            disabled={!space || busy !== null}
            onClick={() => void exportSpace()}
            data-testid="pack-export"
          >
            {busy === "export"
              ? t("packs.exporting")
              : space
                ? t("packs.export", { space })
                : t("packs.export.none")}
          </button>
        )}

        {error && (
          <div className="zp-error-text zp-pack-error" role="alert" data-testid="packs-error">
            {error}
          </div>
        )}

        <div className="zp-pack-head">
          <span>
            {t("packs.onDisk")} <span className="zp-count">{packs?.length ?? 0}</span>
          </span>
          <button
            type="button"
            className="zp-btn zp-btn-ghost"
            disabled={busy !== null}
            onClick={() => void importPack()}
            data-testid="pack-import"
          >
            {busy === "import" ? "…" : t("packs.import")}
          </button>
        </div>
        {packs && packs.length === 0 ? (
          <p className="zp-pack-empty">{t("packs.empty", { ext: PACK_EXT })}</p>
        ) : (
          <ul className="zp-pack-list">
            {(packs ?? []).map((p) => (
              <PackRow
                key={p.path}
                pack={p}
                peeking={peeking === p.path}
                onPeek={() => setPeeking((cur) => (cur === p.path ? null : p.path))}
                busy={busy}
                setBusy={setBusy}
                onOpen={(path) => void open(path, `open:${path}`)}
                onError={setError}
              />
            ))}
          </ul>
        )}
      </div>
    </Modal>
  );
}
