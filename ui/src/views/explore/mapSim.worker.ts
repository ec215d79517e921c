// The Map's simulation off the page's thread: messages in, positions out (the buffer is
// handed over, not copied).
import { createSimRunner, type SimIn, type SimOut } from "./mapSim";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<SimIn>) => void) | null;
  postMessage(msg: SimOut, transfer: Transferable[]): void;
};

const runner = createSimRunner((msg) => scope.postMessage(msg, [msg.xy.buffer]));
scope.onmessage = (e) => runner.receive(e.data);
