// A small set of line icons drawn inline (no icon font, nothing fetched).
const PATHS: Record<string, string> = {
  today:
    "M12 4v2M12 18v2M4 12h2M18 12h2M6.3 6.3l1.4 1.4M16.3 16.3l1.4 1.4M6.3 17.7l1.4-1.4M16.3 7.7l1.4-1.4M12 8.5a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7",
  inbox: "M4 13l2.5-7h11L20 13v5H4zM4 13h4.5l1 2h5l1-2H20",
  calendar: "M5 6h14v13H5zM5 10h14M9 4v4M15 4v4",
  thoughts:
    "M5 19l1.2-4.2L15.8 5.2a1.8 1.8 0 0 1 2.6 0l.4.4a1.8 1.8 0 0 1 0 2.6L9.2 17.8zM14 7l3 3",
  lens: "M12 4a8 8 0 1 0 0 16a8 8 0 1 0 0-16M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6",
  map: "M6.5 7a2 2 0 1 0 0 .1M17.5 6a2 2 0 1 0 0 .1M12 17a2 2 0 1 0 0 .1M8.3 8l2.6 7.3M15.8 7.4l-2.8 7.7M8.5 7l7-1",
  registry: "M5 5h6v6H5zM13 5h6v6h-6zM5 13h6v6H5zM13 13h6v6h-6z",
  search: "M11 5a6 6 0 1 0 0 12a6 6 0 1 0 0-12M15.5 15.5L20 20",
  plus: "M12 5v14M5 12h14",
  left: "M15 5l-7 7l7 7",
  right: "M9 5l7 7l-7 7",
  down: "M6 9l6 6l6-6",
  up: "M6 15l6-6l6 6",
  clock: "M12 4a8 8 0 1 0 0 16a8 8 0 1 0 0-16M12 8v4l3 2",
  sidebar: "M4 5h16v14H4zM9.5 5v14",
  gear: "M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6M12 3v2.5M12 18.5V21M3 12h2.5M18.5 12H21M5.6 5.6l1.8 1.8M16.6 16.6l1.8 1.8M5.6 18.4l1.8-1.8M16.6 7.4l1.8-1.8",
  plug: "M9 3v5M15 3v5M7 8h10v3a5 5 0 0 1-10 0zM12 16v5",
  pack: "M4 8l8-4l8 4v8l-8 4l-8-4zM4 8l8 4l8-4M12 12v8",
  x: "M6 6l12 12M18 6L6 18",
  sun: "M12 8a4 4 0 1 0 0 8a4 4 0 1 0 0-8M12 2.5v2.5M12 19v2.5M2.5 12H5M19 12h2.5M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8",
  moon: "M19 14.5A7.5 7.5 0 0 1 9.5 5a7.5 7.5 0 1 0 9.5 9.5z",
  check: "M5 12.5l4.5 4.5L19 7.5",
  project: "M12 3l8 9l-8 9l-8-9z",
  folder: "M4 7h6l2 2h8v9H4z",
  user: "M12 5a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7M5 20c1-3.5 4-5 7-5s6 1.5 7 5",
  spark: "M12 3l1.8 6.2L20 12l-6.2 1.8L12 20l-1.8-6.2L4 12l6.2-2.8z",
  dots: "M6 12h.01M12 12h.01M18 12h.01",
  keyboard: "M3 7h18v10H3zM7 11h.01M11 11h.01M15 11h.01M8 14h8",
  branch: "M7 5a2 2 0 1 0 0 .1M7 7v10M7 19a2 2 0 1 0 0 .1M17 7a2 2 0 1 0 0 .1M17 9c0 4-10 3-10 8",
  commit: "M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6M3 12h6M15 12h6",
  gauge: "M4 16a8 8 0 1 1 16 0M12 16l4-5",
  alert: "M12 4l9 16H3zM12 10v4M12 17h.01",
  refresh: "M19 8a7.5 7.5 0 1 0 1 5M19 3.5V8h-4.5",
};

export function Icon({ name, size = 16 }: { name: string; size?: number }) {
  return (
    <svg
      className="zp-icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={PATHS[name] ?? PATHS.dots} />
    </svg>
  );
}
