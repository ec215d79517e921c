import { useI18n } from "../i18n/i18n";
import type { StepId, Steps } from "./startup";

const STEP_KEYS: Record<StepId, string> = {
  connect: "splash.connecting",
  load: "splash.loading",
  setup: "splash.setup",
};

// The splash's list shows the steps in their reading order.
const SHOWN: StepId[] = ["connect", "load", "setup"];

export function Splash({ steps }: { steps: Steps }) {
  const { t } = useI18n();
  return (
    <div className="zp-splash" data-testid="splash" role="status" aria-live="polite">
      <div className="zp-drag-strip" />
      <div className="zp-splash-card">
        <div className="zp-splash-mark" aria-hidden="true">
          <span />
        </div>
        <div className="zp-wordmark zp-wordmark-lg">ZEPHOL</div>
        <ol className="zp-steps">
          {SHOWN.map((id) => (
            <li
              key={id}
              className={`zp-step is-${steps[id]}`}
              data-step={id}
              data-state={steps[id]}
            >
              <span className="zp-step-dot" aria-hidden="true" />
              <span>{t(STEP_KEYS[id])}</span>
            </li>
          ))}
        </ol>
      </div>
    </div>
  );
}
