// Which node labels the Map draws: the most important first (the hovered node, search
// matches, then by references), each only where it overlaps no label already placed, up to
// a budget. Zoomed out, labels keep their screen size, so fewer fit and only the important
// ones show; zooming in makes room for more.

export interface LabelBox {
  id: string;
  /** Centre of the label's box and its size, all in the same units. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** Higher goes first; ties keep their order. */
  priority: number;
}

/** The most labels drawn in one frame. */
export const LABEL_BUDGET = 220;

/** The ids of the labels to draw, in drawing order. */
export function chooseLabels(boxes: readonly LabelBox[], budget = LABEL_BUDGET): string[] {
  const order = boxes
    .map((b, i) => ({ b, i }))
    .sort((a, c) => c.b.priority - a.b.priority || a.i - c.i)
    .map(({ b }) => b);
  // Placed boxes, bucketed on a grid as wide as the widest label so a box is tested only
  // against its neighbours.
  const cell = Math.max(1, ...order.map((b) => Math.max(b.w, b.h)));
  const grid = new Map<string, LabelBox[]>();
  const out: string[] = [];
  const overlaps = (a: LabelBox, c: LabelBox) =>
    Math.abs(a.x - c.x) * 2 < a.w + c.w && Math.abs(a.y - c.y) * 2 < a.h + c.h;
  for (const b of order) {
    if (out.length >= budget) break;
    const cx = Math.floor(b.x / cell);
    const cy = Math.floor(b.y / cell);
    let free = true;
    for (let dx = -1; dx <= 1 && free; dx++)
      for (let dy = -1; dy <= 1 && free; dy++)
        for (const c of grid.get(`${cx + dx},${cy + dy}`) ?? [])
          if (overlaps(b, c)) {
            free = false;
            break;
          }
    if (!free) continue;
    const key = `${cx},${cy}`;
    const list = grid.get(key);
    if (list) list.push(b);
    else grid.set(key, [b]);
    out.push(b.id);
  }
  return out;
}

/**
 * A wheel step as a zoom exponent (the zoom is multiplied by 2 to its power): the browser's
 * delta read the usual way, each step at most a quarter of a doubling either way, so every
 * notch of a wheel moves the same even step and a trackpad stays smooth.
 */
export function wheelStep(ev: { deltaY: number; deltaMode: number; ctrlKey?: boolean }): number {
  const unit = ev.deltaMode === 1 ? 0.05 : ev.deltaMode ? 1 : 0.002;
  const raw = -ev.deltaY * unit * (ev.ctrlKey ? 10 : 1);
  return Math.max(-WHEEL_MAX, Math.min(WHEEL_MAX, raw));
}

export const WHEEL_MAX = 0.25;
