import { useState } from "react";
import { readKey, writeKey } from "./storage";

/**
 * An open/closed flag kept under `key`. `openByDefault` says what an absent key means;
 * the stored text is "1" for open and "0" for closed.
 */
export function useStoredFlag(key: string, openByDefault: boolean): [boolean, () => void] {
  const [open, setOpen] = useState(() => {
    const v = readKey(key);
    return openByDefault ? v !== "0" : v === "1";
  });
  const toggle = () =>
    setOpen((was) => {
      writeKey(key, was ? "0" : "1");
      return !was;
    });
  return [open, toggle];
}
