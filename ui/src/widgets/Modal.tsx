// An overlay dialog: Escape and a click outside close it unless it is locked.
import { useEffect, useRef, type ReactNode } from "react";

export interface ModalProps {
  label: string;
  onClose?: () => void;
  locked?: boolean;
  width?: number;
  children: ReactNode;
  className?: string;
}

export function Modal({ label, onClose, locked, width = 520, children, className }: ModalProps) {
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !locked && onClose) {
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [locked, onClose]);
  useEffect(() => {
    const el = panel.current?.querySelector<HTMLElement>("[autofocus],input,button");
    el?.focus();
  }, []);
  return (
    <div
      className="zp-overlay"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && !locked && onClose) onClose();
      }}
    >
      <div
        ref={panel}
        className={`zp-modal${className ? ` ${className}` : ""}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        style={{ width }}
      >
        {children}
      </div>
    </div>
  );
}
