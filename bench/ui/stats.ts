// Figures the interface benchmarks print: the median of a few runs and a milliseconds
// column padded to the tables' width.

export const median = (xs: number[]) =>
  [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

export const ms = (x: number) => x.toFixed(0).padStart(7);
