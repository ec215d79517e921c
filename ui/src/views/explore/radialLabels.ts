// Names of the host groups on the thinking map's first ring. They run along the radius,
// outward from their dot into the space before the thoughts' ring, so neighbours on the
// ring sit side by side instead of on top of each other; the most important win where the
// ring is too crowded for all.

export interface RingLabel {
  id: string;
  /** Radians, 0 at the top, clockwise. */
  angle: number;
  /** Distance of the dot from the centre, in map units. */
  radius: number;
  priority: number;
}

/** Screen pixels two labels side by side need between their baselines. */
export const LABEL_GAP = 13;

const TURN = 2 * Math.PI;

function angularDistance(a: number, b: number): number {
  const d = Math.abs(a - b) % TURN;
  return Math.min(d, TURN - d);
}

/**
 * The labels to draw at zoom `scale`: by priority (then angle), each kept when it stands at
 * least `gap` screen pixels from every kept one at the nearer of their two radii.
 */
export function chooseRingLabels(
  labels: readonly RingLabel[],
  scale: number,
  gap = LABEL_GAP,
): Set<string> {
  const order = [...labels].sort((a, b) => b.priority - a.priority || a.angle - b.angle);
  const kept: RingLabel[] = [];
  for (const l of order) {
    const clear = kept.every(
      (k) => angularDistance(k.angle, l.angle) * Math.min(k.radius, l.radius) * scale >= gap,
    );
    if (clear) kept.push(l);
  }
  return new Set(kept.map((l) => l.id));
}

export interface RingTextPlacement {
  /** Degrees, applied around the dot. */
  rotate: number;
  anchor: "start" | "end";
  /** Offset from the dot along the rotated x axis, in screen pixels before scaling. */
  dx: number;
}

/**
 * How a label at `angle` is drawn: along the radius, outward; on the left half turned half
 * a circle and anchored at its end, so that no name reads upside down.
 */
export function ringTextPlacement(angle: number, offset = 10): RingTextPlacement {
  const a = ((angle % TURN) + TURN) % TURN;
  const outward = (a * 180) / Math.PI - 90;
  return a > Math.PI
    ? { rotate: outward - 180, anchor: "end", dx: -offset }
    : { rotate: outward, anchor: "start", dx: offset };
}

/** How many characters of a name fit between the two rings at zoom `scale`. */
export function ringLabelChars(ringGap: number, scale: number, charWidth = 6.6): number {
  return Math.max(6, Math.min(28, Math.floor(((ringGap - 26) * scale) / charWidth)));
}
