// The hosted-workspace state a view shows: the sign-in and share records (re-read on
// "zephol:cloud-changed" and on storage changes from other pages) and the shell's
// settings (whether an address is set, whether a credential store runs).
import { useEffect, useState } from "react";
import { useEngine } from "../../engine/EngineProvider";
import type { CloudConfig } from "../../engine/types";
import { EVENTS, on } from "../events";
import { readAuth, readShares, type CloudAuth, type ShareRecords } from "./records";

export function useCloudRecords(): { auth: CloudAuth | null; shares: ShareRecords } {
  const [state, setState] = useState(() => ({ auth: readAuth(), shares: readShares() }));
  useEffect(() => {
    const reread = () => setState({ auth: readAuth(), shares: readShares() });
    const off = on(EVENTS.cloudChanged, reread);
    window.addEventListener("storage", reread);
    return () => {
      off();
      window.removeEventListener("storage", reread);
    };
  }, []);
  return state;
}

const UNSET: CloudConfig = { configured: false, base_url: "", keyring: false, signed_in: false };

/** The shell's hosted-workspace settings; null until the first answer. */
export function useCloudConfig(): { config: CloudConfig | null } {
  const engine = useEngine();
  const [config, setConfig] = useState<CloudConfig | null>(null);
  useEffect(() => {
    let live = true;
    const load = () =>
      engine.cloudConfig().then(
        (c) => live && setConfig(c ?? UNSET),
        // A shell without the hosted workspace counts as one with no address.
        () => live && setConfig(UNSET),
      );
    void load();
    const off = on(EVENTS.cloudChanged, () => void load());
    return () => {
      live = false;
      off();
    };
  }, [engine]);
  return { config };
}
